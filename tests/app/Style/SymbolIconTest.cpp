#include "app/Style/SymbolIcon.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QPixmap>
#include <QRegularExpression>
#include <QSet>
#include <cstdlib>
#include <gtest/gtest.h>

using vexa::app::symbolIcon;

namespace {

QStringList svgWarnings;

void keepSvgWarnings(QtMsgType, const QMessageLogContext& context, const QString& message) {
    if (context.category && QByteArray(context.category).startsWith("qt.svg")) svgWarnings.append(message);
}

bool isBundled(const QString& symbol) {
    return QFile::exists(vexa::app::bundledSymbolPath(symbol));
}

// The symbol names the app's sources spell out: literals the lookup knows (a
// theme mapping or a bundled drawing), and every dotted name that is not a file.
QSet<QString> symbolsInSources() {
    static const QRegularExpression literal(QStringLiteral(R"re("([a-z][a-z0-9]*(?:\.[a-z0-9]+)*)")re"));
    static const QRegularExpression fileName(QStringLiteral(R"re(\.(?:txt|json|mp4|png|svg)$)re"));
    QSet<QString> symbols;
    QDirIterator files(QStringLiteral(VEXA_APP_SOURCE_DIR), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                       QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        if (!file.open(QIODevice::ReadOnly)) continue;
        const QString text = QString::fromUtf8(file.readAll());
        for (const auto& match : literal.globalMatch(text)) {
            const QString name = match.captured(1);
            const bool dotted = name.contains(QLatin1Char('.')) && !fileName.match(name).hasMatch() &&
                                !name.front().isDigit();
            if (dotted || !vexa::app::themeIconName(name).isEmpty() || isBundled(name)) symbols.insert(name);
        }
    }
    return symbols;
}

} // namespace

// Each symbol the sources name has a drawing of its own or a theme icon, and
// draws on the first ask: nothing else in this process set the theme up first,
// as nothing may in the editor when a project fails to open before any view is
// built.
TEST(SymbolIcon, EverySymbolNamedInTheSourcesDrawsWithoutAnSvgWarning) {
    svgWarnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(keepSvgWarnings);
    const QSet<QString> symbols = symbolsInSources();
    ASSERT_GT(symbols.size(), 40);
    ASSERT_TRUE(symbols.contains(QStringLiteral("checkmark.circle.fill")));
    for (const QString& symbol : symbols) {
        EXPECT_TRUE(isBundled(symbol) || !vexa::app::themeIconName(symbol).isEmpty())
            << symbol.toStdString() << " is neither bundled nor mapped to a theme icon";
        const QImage image = symbolIcon(symbol, Qt::white).pixmap(16, 16).toImage();
        EXPECT_FALSE(image.isNull()) << symbol.toStdString();
    }
    qInstallMessageHandler(previous);
    EXPECT_TRUE(svgWarnings.isEmpty()) << svgWarnings.join(QLatin1Char('\n')).toStdString();
}

// Every symbol the views name draws something, from the theme or the bundled set.
TEST(SymbolIcon, EverySymbolTheViewsUseDrawsInTheTint) {
    const QColor tint(0x40, 0xa0, 0xff);
    for (const char* symbol : {"figure.outdoor.cycle", "film", "photo", "music.note", "location.fill",
                               "waveform.path.ecg", "point.topleft.down.to.point.bottomright.curvepath",
                               "xmark.circle.fill", "chevron.right", "plus", "folder"}) {
        const QIcon icon = symbolIcon(QString::fromLatin1(symbol), tint);
        ASSERT_FALSE(icon.isNull()) << symbol;
        const QImage image = icon.pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
        ASSERT_FALSE(image.isNull()) << symbol;
        int inked = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                if (pixel.alpha() > 200) {
                    ++inked;
                    // Premultiplied edges round by a step or two.
                    EXPECT_LE(std::abs(pixel.red() - tint.red()) + std::abs(pixel.green() - tint.green()) +
                                  std::abs(pixel.blue() - tint.blue()),
                              6)
                        << symbol;
                }
            }
        EXPECT_GT(inked, 4) << symbol;
    }
}

// Each drawing that ships parses and draws ink, whether or not the theme
// stands in for it on this machine.
TEST(SymbolIcon, EveryBundledDrawingDraws) {
    (void)vexa::app::bundledSymbolPath(QStringLiteral("film")); // registers the drawings
    const QStringList drawings = QDir(QStringLiteral(":/symbols")).entryList(QDir::Files);
    ASSERT_TRUE(drawings.contains(QStringLiteral("checkmark.circle.fill.svg")));
    for (const QString& drawing : drawings) {
        const QImage image = QIcon(QStringLiteral(":/symbols/") + drawing)
                                 .pixmap(16, 16)
                                 .toImage()
                                 .convertToFormat(QImage::Format_ARGB32);
        int inked = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                inked += image.pixelColor(x, y).alpha() > 200;
        EXPECT_GT(inked, 4) << drawing.toStdString();
        EXPECT_LT(inked, 16 * 16) << drawing.toStdString();
    }
}
