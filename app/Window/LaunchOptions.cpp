/*
 * Answers questions about the stored arguments by searching them on each call; nothing is cached.
 * The other valued readers go through value, directly or by way of list and number, so both
 * spellings of an option work for them. A missing or unreadable value comes back as nullopt,
 * except in snapshotDelay, which has a default.
 */
#include "app/Window/LaunchOptions.h"

#include "platform/format/DecimalNumber.h"

#include <algorithm>

namespace vexa::app {

LaunchOptions::LaunchOptions(QStringList arguments) : arguments_(std::move(arguments)) {}

std::optional<QString> LaunchOptions::value(const QString& name) const {
    const QString prefix = name + QLatin1Char('=');
    // The "=" spelling is tried over the whole list first, so it wins even when it stands later:
    // "--a 1 --a=2" gives "2". "--a=" gives an empty text, not nullopt.
    for (const QString& argument : arguments_)
        if (argument.startsWith(prefix)) return argument.mid(prefix.size());
    const qsizetype at = arguments_.indexOf(name);
    if (at < 0 || at + 1 >= arguments_.size()) return std::nullopt;
    const QString& next = arguments_.at(at + 1);
    // A negative number therefore needs the "=" spelling: "--snapshot-delay -1" counts as absent
    // and waits 6 s, while "--snapshot-delay=-1" is read and raised to 0.
    if (next.startsWith(QLatin1Char('-'))) return std::nullopt;
    return next;
}

bool LaunchOptions::flag(const QString& name) const {
    return arguments_.contains(name);
}

bool LaunchOptions::hasPrefix(const QString& prefix) const {
    return std::any_of(arguments_.begin(), arguments_.end(),
                       [&](const QString& argument) { return argument.startsWith(prefix); });
}

std::optional<QStringList> LaunchOptions::list(const QString& name) const {
    const auto text = value(name);
    if (!text) return std::nullopt;
    return splitList(*text);
}

std::optional<double> LaunchOptions::number(const QString& name) const {
    const auto text = value(name);
    if (!text) return std::nullopt;
    return readNumber(*text);
}

std::optional<QStringList> LaunchOptions::importPaths() const {
    const QString name = QStringLiteral("--import");
    auto paths = list(name);
    if (!paths) return std::nullopt;
    const qsizetype at = arguments_.indexOf(name);
    // With the "=" spelling the bare name is not in the list, so no following arguments are
    // gathered.
    if (at < 0) return paths;
    // The argument at + 1 is the value that list has already split. "--import a,b c --quit" gives
    // a, b, c; the later arguments are taken whole, commas included.
    for (qsizetype i = at + 2; i < arguments_.size(); ++i) {
        if (arguments_.at(i).startsWith(QLatin1Char('-'))) break;
        paths->append(arguments_.at(i));
    }
    return paths;
}

double LaunchOptions::snapshotDelay() const {
    const auto seconds = number(QStringLiteral("--snapshot-delay"));
    if (!seconds) return 6.0;
    return std::max(*seconds, 0.0);
}

std::optional<QSize> LaunchOptions::windowSize() const {
    const auto text = value(QStringLiteral("--window-size"));
    if (!text) return std::nullopt;
    const QStringList sides = text->split(QLatin1Char('x'));
    if (sides.size() != 2) return std::nullopt;
    bool wideOK = false;
    bool highOK = false;
    const int width = sides.at(0).toInt(&wideOK);
    const int height = sides.at(1).toInt(&highOK);
    // "1280x720" passes; "1280x", "0x720" and "20000x720" give nullopt.
    if (!wideOK || !highOK || width <= 0 || height <= 0 || width > 16384 || height > 16384)
        return std::nullopt;
    return QSize(width, height);
}

QStringList splitList(const QString& value) {
    return value.split(QLatin1Char(','), Qt::SkipEmptyParts);
}

std::optional<double> readNumber(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    return format::parseDecimal(std::string_view(bytes.constData(), size_t(bytes.size())));
}

} // namespace vexa::app
