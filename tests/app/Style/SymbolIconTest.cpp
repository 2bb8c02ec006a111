#include "app/Style/SymbolIcon.h"

#include <QImage>
#include <QPixmap>
#include <cstdlib>
#include <gtest/gtest.h>

using vexa::app::symbolIcon;

// Every symbol the views name draws something, from the theme or the bundled set.
TEST(SymbolIcon, EverySymbolTheViewsUseDrawsInTheTint) {
    vexa::app::useIconTheme();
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
