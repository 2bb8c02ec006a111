/*
 * Turns a bike's gearing into the texts of the form and back, and holds the rules for which bikes
 * may be saved. texts() fills the fields, keepGears() shortens an overlong gear list, and read()
 * parses the fields into a gearing or nothing, which preview() then shows as RPM per speed unit or
 * as a hint. The functions keep no state, so callers can run them on unfinished input at each
 * edit.
 */
#include "app/Engine/BikeGearing.h"

#include "Engine/BikeFile.h"
#include "Lanes/DataLane.h"
#include "app/Engine/EngineTexts.h"
#include "app/Files/FileText.h"

#include <QLocale>
#include <QStringList>
#include <cmath>

namespace vexa::app::BikeGearing {
namespace {

QString trimmedBlanks(QString text) {
    const auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    qsizetype start = 0, end = text.size();
    while (start < end && blank(text[start]))
        ++start;
    while (end > start && blank(text[end - 1]))
        --end;
    return text.mid(start, end - start);
}

std::optional<EngineProfile::Teeth> teeth(const QString& text) {
    return EngineProfile::Teeth::parse(text.toStdString());
}

// Metres written with a point, whatever the locale: digits, one optional point, digits.
std::optional<double> metres(const QString& text) {
    if (text.isEmpty()) return std::nullopt;
    bool point = false, digit = false;
    for (QChar c : text) {
        if (c == QLatin1Char('.') && !point) {
            point = true;
        } else if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            digit = true;
        } else {
            return std::nullopt;
        }
    }
    if (!digit) return std::nullopt;
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok && std::isfinite(value) ? std::optional(value) : std::nullopt;
}

// Rounded, halves away from zero; a value past 64 bits shows as "—".
QString wholeText(double value) {
    // The limit lies just under 2^63, about 9.22e18, so llround is never given a value that its
    // 64-bit result cannot hold.
    if (!std::isfinite(value) || std::abs(value) >= 9.2e18) return QStringLiteral("—");
    return QLocale().toString(qlonglong(std::llround(value)));
}

} // namespace

Texts texts(const EngineProfile& bike) {
    if (!bike.gearing) return {};
    const auto& gearing = *bike.gearing;
    QStringList gears;
    for (const auto& gear : gearing.gears)
        gears << QString::fromStdString(gear.description());
    // The tyre's size text is preferred because it gives back what was typed. Otherwise the
    // circumference is written to three decimals with a point in any locale, which is the form
    // metres() reads.
    return {true, gears.join(QStringLiteral(", ")), QString::fromStdString(gearing.primary.description()),
            QString::fromStdString(gearing.finalDrive.description()),
            gearing.tireSize ? QString::fromStdString(*gearing.tireSize)
                             : QString::asprintf("%.3f", gearing.tireCircumference)};
}

std::size_t keepGears(QString& gears) {
    std::size_t count = 0;
    qsizetype cutAt = -1;
    // Walks the pieces between commas and counts those that are not blank, so doubled or trailing
    // commas cost no gear. The walk goes on past the cut to count what is lost. If the most were
    // 2, "1:3,2:3,3:3,4:3" would set cutAt to 8, keep "1:3,2:3" and return 2.
    for (qsizetype start = 0; start <= gears.size();) {
        qsizetype end = gears.indexOf(QLatin1Char(','), start);
        if (end < 0) end = gears.size();
        const bool gear = !QStringView(gears).mid(start, end - start).trimmed().isEmpty();
        if (gear && ++count == EngineProfile::Gearing::mostGears + 1) cutAt = start;
        start = end + 1;
    }
    if (cutAt < 0) return 0;
    gears.truncate(cutAt - 1); // and the comma before
    return count - EngineProfile::Gearing::mostGears;
}

std::optional<EngineProfile::Gearing> read(const Texts& texts) {
    EngineProfile::Gearing gearing;
    // Empty pieces are skipped, so a comma just typed at the end does not spoil the gears before
    // it; one unreadable piece voids the whole gearing.
    for (const QString& piece : texts.gears.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const auto gear = teeth(piece);
        if (!gear) return std::nullopt;
        gearing.gears.push_back(*gear);
    }
    if (gearing.gears.empty()) return std::nullopt;
    const auto primary = teeth(texts.primary);
    const auto final = teeth(texts.final);
    if (!primary || !final) return std::nullopt;
    gearing.primary = *primary;
    gearing.finalDrive = *final;
    const QString tire = trimmedBlanks(texts.tire);
    // A tyre size is tried first and kept as text beside its circumference. Otherwise each "m" is
    // dropped and the rest read as metres: "2.14 m" becomes "2.14 ", is trimmed and gives 2.14,
    // with tireSize left unset.
    if (const auto around = EngineProfile::Gearing::circumference(tire.toStdString())) {
        gearing.tireCircumference = *around;
        gearing.tireSize = tire.toStdString();
    } else if (const auto typed = metres(trimmedBlanks(QString(tire).remove(QLatin1Char('m'))))) {
        gearing.tireCircumference = *typed;
    } else {
        return std::nullopt;
    }
    // Both bounds are exclusive, and the negated form also refuses NaN, for which each comparison
    // is false.
    if (!(gearing.tireCircumference > 0.5 && gearing.tireCircumference < 4)) return std::nullopt;
    return gearing;
}

QString preview(const std::optional<EngineProfile::Gearing>& gearing, UnitSystem units) {
    if (!gearing)
        return QStringLiteral(
            "Fill in every field: gears as teeth like 13:33, the tire as a size (140/80-18) or "
            "meters around (2.14).");
    const bool metric = units == UnitSystem::metric;
    QStringList entries;
    long long gear = 0;
    // A km/h is 1/3.6 m/s and a mph is 0.44704 m/s, so 684 RPM per m/s shows as 190 per km/h or
    // 306 per mph.
    for (double perMps : gearing->rpmPerMps())
        entries << QString::fromStdString(DataLane::ordinal(++gear)) + QLatin1Char(' ') +
                       wholeText(metric ? perMps / 3.6 : perMps * 0.44704);
    return QStringLiteral("RPM per %1: %2")
        .arg(metric ? QStringLiteral("km/h") : QStringLiteral("mph"), entries.join(QStringLiteral(" · ")));
}

// The maximum must be strictly above twice the idle: with an idle of 1500, 3000 is refused and
// 3001 accepted.
bool canSave(const EngineProfile& bike) {
    return !trimmedName(bike.name).empty() && std::isfinite(bike.idleRPM) && bike.idleRPM >= 200 &&
           BikeFile::isUsableRPM(bike.maxRPM) && bike.maxRPM > 2 * bike.idleRPM;
}

std::string trimmedName(const std::string& name) {
    const auto start = name.find_first_not_of(" \t");
    if (start == std::string::npos) return {};
    // A character that is not blank exists by now, so the backward search finds one too. For " Red
    // bike\t" the start is 1 and the last is 8, which gives 8 characters.
    return name.substr(start, name.find_last_not_of(" \t") - start + 1);
}

QString details(const EngineProfile& bike) {
    QString line = EngineTexts::sheetEngine(bike, QLocale());
    if (bike.gearing)
        line +=
            QStringLiteral(" · ") + countText(qsizetype(bike.gearing->gears.size()), QStringLiteral("gear"));
    return line;
}

// The RPM range already passes canSave; the missing name is what holds back saving until the user
// types one.
EngineProfile newBike() {
    EngineProfile bike;
    bike.id = UUID::random();
    bike.cycle = EngineProfile::Cycle::twoStroke;
    bike.cylinders = 1;
    bike.idleRPM = 1500;
    bike.maxRPM = 10000;
    return bike;
}

} // namespace vexa::app::BikeGearing
