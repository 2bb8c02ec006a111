/*
 * Checks the wording and arithmetic behind the adjustments panel without opening the panel. The
 * text functions take plain values and return a value to store, a note, or nothing when there is
 * none to show. The preview functions turn a poster and a list of looks into small images keyed by
 * look id. The last tests press, drag and render the before and after overlay, which keeps its
 * divider position outside itself behind a getter and a setter.
 */
#include "app/Inspect/AdjustText.h"

#include "app/Inspect/BeforeAfterOverlay.h"
#include "app/Inspect/LookPreview.h"

#include <QTest>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using namespace vexa;
using namespace vexa::app;
using Key = ImageAdjustments::Key;

// A value is rounded to the nearest step, with halves going away from zero, and held within the
// range of its key. For exposure, 0.337 / 0.05 is 6.74, which rounds to 7 steps or 0.35; -0.025 is
// half a step and becomes -0.05; 3 stops at 2. Sharpness does not go below 0, and NaN or infinity
// becomes 0.
TEST(AdjustText, SlidersStoreValuesOnTheKeysStep) {
    struct Case {
        Key key;
        double delivered;
        double stored;
    };
    const Case cases[] = {
        {Key::exposure, 0.337, 0.35},
        {Key::exposure, -0.025, -0.05},
        {Key::exposure, 0.024, 0},
        {Key::exposure, 3, 2},
        {Key::straighten, -2.46, -2.5},
        {Key::straighten, 0.05, 0.1},
        {Key::straighten, -10.04, -10},
        {Key::contrast, 12.5, 13},
        {Key::contrast, -12.5, -13},
        {Key::sharpness, -4, 0},
        {Key::vignette, 99.6, 100},
        {Key::tint, std::nan(""), 0},
        {Key::saturation, std::numeric_limits<double>::infinity(), 0},
    };
    // The comparison is exact on purpose. In doubles 7 * 0.05 gives 0.35000000000000003, not 0.35,
    // so a snapped value has to come out as the nearest double to its decimal form.
    for (const Case& c : cases)
        EXPECT_EQ(AdjustText::snapped(c.key, c.delivered), c.stored) << c.delivered;
}

TEST(AdjustText, ZoomNoteReportsTheEnlargementForTheOutputShape) {
    EXPECT_FALSE(AdjustText::zoomNote(0, 1920, 1080));
    // The figures agree with cos(a) + long / short * sin(a). For 3 degrees at 16:9 that is 0.9986
    // + 1.7778 * 0.0523 = 1.09, and for 10 degrees 0.9848 + 1.7778 * 0.1736 = 1.29. The direction
    // of the turn does not matter.
    EXPECT_EQ(AdjustText::zoomNote(-3, 1920, 1080)->toStdString(),
              "Zooms in 1.09× so the turned picture still fills the frame.");
    EXPECT_EQ(AdjustText::zoomNote(10, 1920, 1080)->toStdString(),
              "Zooms in 1.29× so the turned picture still fills the frame.");
    // Only the ratio of the long side to the short one counts, so portrait and landscape give the
    // same note.
    EXPECT_EQ(AdjustText::zoomNote(-3, 1080, 1920), AdjustText::zoomNote(-3, 1920, 1080));
    // A missing width leaves no shape to calculate with. The factor is then 1.00, and the note
    // still appears because the angle is not 0.
    EXPECT_EQ(AdjustText::zoomNote(5, 0, 1080)->toStdString(),
              "Zooms in 1.00× so the turned picture still fills the frame.");
}

TEST(AdjustText, NotesNameTheItemAndWhatAutoSet) {
    // The last argument tells whether the look for all clips is empty. Only when it is not does
    // the note mention that look.
    EXPECT_EQ(AdjustText::scopeNote(false, "photo", true).toStdString(), "Changes only this photo.");
    EXPECT_EQ(AdjustText::scopeNote(false, "clip", false).toStdString(),
              "Changes only this clip, on top of the look for all clips.");
    EXPECT_EQ(AdjustText::scopeNote(true, "clip", false).toStdString(),
              "The look for every clip and photo in the project. Each one's own adjustments add to it.");

    ImageAdjustments result;
    EXPECT_EQ(AdjustText::autoNote(result, "photo").toStdString(), "Auto: this photo already looks right.");
    result.straighten = -2.5;
    EXPECT_EQ(AdjustText::autoNote(result, "clip").toStdString(),
              "Auto: Straighten −2.5°. Straighten comes from the camera's gravity sensor.");
    // Set after the straightening but listed before it: the note has a fixed order of its own. The
    // sentence about the gravity sensor follows only when straightening is among the values.
    result.exposure = 0.35;
    result.contrast = 12;
    EXPECT_EQ(
        AdjustText::autoNote(result, "clip").toStdString(),
        "Auto: Exposure +0.35, Contrast +12, Straighten −2.5°. Straighten comes from the camera's gravity "
        "sensor.");
    EXPECT_EQ(AdjustText::autoFailedNote("photo").toStdString(), "Couldn't read this photo's pictures.");
}

TEST(AdjustText, LooksKeepTheStraighteningAndNamesAreTrimmedOfBlanksOnly) {
    ImageAdjustments current;
    current.straighten = 3;
    current.exposure = 1;
    const ImageLook vivid = ImageLook::builtIn()[1];
    // The look replaces the exposure of 1 but leaves the turn of 3 alone.
    const ImageAdjustments applied = AdjustText::applying(&vivid, current);
    EXPECT_EQ(applied.straighten, 3);
    EXPECT_EQ(applied.with(0), vivid.adjustments);
    EXPECT_TRUE(AdjustText::showsLook(applied, vivid.adjustments));
    // A null look stands for the original, which clears everything except the straightening.
    EXPECT_EQ(AdjustText::applying(nullptr, current), ImageAdjustments{}.with(3));
    EXPECT_TRUE(AdjustText::showsLook(ImageAdjustments{}.with(3), ImageAdjustments{}));

    EXPECT_EQ(AdjustText::lookName(QStringLiteral("  Dusty evening\t")), QStringLiteral("Dusty evening"));
    EXPECT_FALSE(AdjustText::lookName(QStringLiteral(" \t  ")));
    // Trimming stops at spaces and tabs. Line breaks count as part of the name.
    EXPECT_EQ(AdjustText::lookName(QStringLiteral("\nA\n")), QStringLiteral("\nA\n"));
    EXPECT_EQ(AdjustText::lookSavedNote("Dusty").toStdString(),
              "Saved “Dusty”. It's in Looks for every project.");
}

TEST(LookPreview, ThumbnailsAreSmallAndOnePerLook) {
    struct Case {
        int width, height, expectedWidth, expectedHeight;
    };
    // The longer side is brought down to 180 and the other follows: 1080 * 180 / 1920 is 101.25,
    // so 101. A picture that is already smaller is not enlarged, and a side that would round to 0
    // is kept at 1.
    for (const Case c :
         {Case{1920, 1080, 180, 101}, Case{120, 80, 120, 80}, Case{1, 1000, 1, 180}, Case{1000, 1, 180, 1}}) {
        QImage picture(c.width, c.height, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        const QImage small = LookPreview::downscale(picture, 180);
        EXPECT_EQ(small.size(), QSize(c.expectedWidth, c.expectedHeight)) << c.width << "×" << c.height;
    }
    EXPECT_TRUE(LookPreview::downscale(QImage(), 180).isNull());
    EXPECT_TRUE(LookPreview::thumbnails(QImage(), {ImageLook::builtIn().begin(), ImageLook::builtIn().end()})
                    .isEmpty());

    QImage poster(640, 360, QImage::Format_RGB32);
    // Red rises from left to right and blue from top to bottom. At (170, 50) in the thumbnail red
    // is about 240 and blue about 126, a strong colour that a grey look must visibly change.
    for (int y = 0; y < poster.height(); ++y)
        for (int x = 0; x < poster.width(); ++x)
            poster.setPixel(x, y, qRgb(x * 255 / 640, 120, y * 255 / 360));
    std::vector<ImageLook> looks(ImageLook::builtIn().begin(), ImageLook::builtIn().end());
    looks.push_back({"mine", "Mine", ImageAdjustments({{Key::exposure, 1}})});
    // Uses the previous id again. Thumbnails are keyed by id, so the two looks share one entry.
    looks.push_back({"mine", "Mine again", ImageAdjustments({{Key::exposure, -1}})});
    const auto thumbs = LookPreview::thumbnails(poster, looks);
    EXPECT_EQ(thumbs.size(), 8); // the original, six built-in looks, one saved id
    EXPECT_EQ(thumbs.value("original").size(), QSize(180, 101));
    EXPECT_NE(thumbs.value("mono").pixel(170, 50), thumbs.value("original").pixel(170, 50));
    const QColor mono = thumbs.value("mono").pixelColor(170, 50);
    // Red and blue are over 100 apart in the original here. Grey brings them together, and the 3
    // leaves room for rounding.
    EXPECT_NEAR(mono.red(), mono.blue(), 3);
    // The later look of an id wins: it darkens.
    EXPECT_LT(qGray(thumbs.value("mine").pixel(90, 50)), qGray(thumbs.value("original").pixel(90, 50)));
}

TEST(BeforeAfterOverlay, APressOrDragAnywhereMovesTheDividerWithinTheEdges) {
    EXPECT_EQ(BeforeAfterOverlay::splitAt(0, 400), 0);
    EXPECT_EQ(BeforeAfterOverlay::splitAt(400, 400), 1);
    EXPECT_EQ(BeforeAfterOverlay::splitAt(-30, 400), 0);
    EXPECT_EQ(BeforeAfterOverlay::splitAt(900, 400), 1);
    // A width below one pixel is not simply divided by: 0.5 / 0.2 is 2.5, which would end up at 1.
    EXPECT_EQ(BeforeAfterOverlay::splitAt(0.5, 0.2), 0.5);

    double split = 0.5;
    BeforeAfterOverlay overlay([&] { return split; }, [&](double value) { split = value; });
    overlay.resize(400, 200);
    overlay.show();
    // Only x counts: 100 / 400 is 0.25, wherever the press is in height.
    QTest::mouseClick(&overlay, Qt::LeftButton, {}, QPoint(100, 150));
    EXPECT_EQ(split, 0.25);
    // The divider moves on the press itself, before any release.
    QTest::mousePress(&overlay, Qt::LeftButton, {}, QPoint(300, 20));
    EXPECT_EQ(split, 0.75);
    // A move event has no button of its own, so NoButton comes first and the held left button is
    // what makes it a drag. Its x of 500 lies beyond the 400 px width, so 1.25 is held at 1.
    QMouseEvent drag(QEvent::MouseMove, QPointF(500, 20), overlay.mapToGlobal(QPointF(500, 20)), Qt::NoButton,
                     Qt::LeftButton, {});
    QApplication::sendEvent(&overlay, &drag);
    EXPECT_EQ(split, 1);
    QTest::mouseRelease(&overlay, Qt::LeftButton, {}, QPoint(500, 20));
    EXPECT_EQ(split, 1);
}

// The tags sit either side of the handle, in the middle of the picture, and leave
// its corners, where the route map and the rider's label go, to the overlay.
TEST(BeforeAfterOverlay, TheTagsLeaveThePicturesCornersFree) {
    BeforeAfterOverlay overlay([] { return 0.5; }, [](double) {});
    overlay.resize(640, 360);
    QImage image(overlay.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // The window background is left out of the render flags, so the image stays transparent
    // wherever the overlay paints nothing.
    overlay.render(&image, {}, {}, QWidget::DrawChildren);
    // Counts the pixels with any opacity. QRect's right and bottom are the last pixels inside the
    // box, hence the inclusive loops.
    const auto drawnIn = [&](QRect box) {
        int drawn = 0;
        for (int y = box.top(); y <= box.bottom(); ++y)
            for (int x = box.left(); x <= box.right(); ++x)
                drawn += qAlpha(image.pixel(x, y)) > 0;
        return drawn;
    };
    EXPECT_EQ(drawnIn(QRect(0, 0, 200, 90)), 0) << "top left";
    EXPECT_EQ(drawnIn(QRect(440, 0, 200, 90)), 0) << "top right";
    // The divider is at 0.5 * 640 = 320. This box and the next one mirror each other around it,
    // each starting 20 px away.
    EXPECT_GT(drawnIn(QRect(240, 170, 60, 20)), 0) << "before";
    EXPECT_GT(drawnIn(QRect(340, 170, 60, 20)), 0) << "after";
}
