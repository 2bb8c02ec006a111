// Map pictures from the tile servers the settings name: what the settings take,
// the Settings rows, the style picker's word, and the pictures themselves from a
// tile server on the loopback address.
#include "PaperRides.h"
#include "app/Core/AppModel.h"
#include "app/Core/AppSettings.h"
#include "app/Core/MapPictures.h"
#include "app/Core/SingleRideRecipe.h"
#include "app/Files/MapTilesSection.h"
#include "app/Inspect/StyleSection.h"
#include "platform/geo/TileSource.h"
#include "support/TileServer.h"

#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <filesystem>
#include <gtest/gtest.h>

namespace vexa::app {
namespace {

// Tiles (1…2, 2…3) at zoom 3, the zoom of a 512-pixel picture of them.
geo::MapRect fourTiles() {
    // At zoom 3 the world is 2^3 = 8 tiles wide, so this is the side of one tile. The rectangle
    // starts at tile 1 across and 2 down and covers two by two; drawn at 512 pixels, each tile
    // takes 256.
    const double span = geo::mapWorldSize / 8;
    return {span, 2 * span, 2 * span, 2 * span};
}

TEST(MapTiles, SettingsKeepOnlyTemplatesThatCannotSteerAFetchElsewhere) {
    QTemporaryDir home;
    const QString file = home.filePath(QStringLiteral("settings.json"));
    {
        // The block ends this object before the file is opened again below, so what is read back
        // comes from the disk.
        AppSettings settings(file);
        EXPECT_TRUE(settings.mapTiles(MapStyle::standard).isEmpty());
        EXPECT_TRUE(
            settings.setMapTiles(MapStyle::standard, QStringLiteral(" https://t.example/{z}/{x}/{y}.png ")));
        // Refused for its scheme; the next for a placeholder in the host name, and the one after
        // because the route style takes no template, although the same form is taken for hybrid.
        EXPECT_FALSE(settings.setMapTiles(MapStyle::satellite, QStringLiteral("file:///etc/{z}/{x}/{y}")));
        EXPECT_FALSE(settings.setMapTiles(MapStyle::hybrid, QStringLiteral("https://{x}.t.example/{z}/{y}")));
        EXPECT_FALSE(settings.setMapTiles(MapStyle::route, QStringLiteral("https://t.example/{z}/{x}/{y}")));
        EXPECT_TRUE(settings.setMapTiles(MapStyle::hybrid, QStringLiteral("https://h.example/{z}/{x}/{y}")));
        // An empty template is accepted and means no server, unlike a malformed one, which is
        // refused.
        EXPECT_TRUE(settings.setMapTiles(MapStyle::hybrid, QString())); // cleared again
        ASSERT_TRUE(settings.flush());
    }
    // Read back; a template edited by hand into the file is not taken.
    UserDefaults defaults(file);
    // Written through UserDefaults, past the check in setMapTiles, so the refusal has to come from
    // AppSettings when it reads the value. The extra {s} is what makes it unacceptable.
    defaults.set("mapTiles.satellite", std::string("https://s.example/{z}/{x}/{y}/{s}"));
    ASSERT_TRUE(defaults.flush());
    const AppSettings again(file);
    EXPECT_EQ(again.mapTiles(MapStyle::standard), QStringLiteral("https://t.example/{z}/{x}/{y}.png"));
    EXPECT_TRUE(again.mapTiles(MapStyle::satellite).isEmpty());
    EXPECT_TRUE(again.mapTiles(MapStyle::hybrid).isEmpty());
}

TEST(MapTiles, TheSettingsRowsStoreAFinishedEditOrSayWhyNot) {
    QTemporaryDir home;
    AppSettings settings(home.filePath(QStringLiteral("settings.json")));
    MapTilesSection section(settings);
    // A child widget counts as visible only when its window is shown, so without this the checks
    // on the problem label would mean nothing.
    section.show();
    QLineEdit* standard = section.field(MapStyle::standard);
    standard->setText(QStringLiteral("ftp://t.example/{z}/{x}/{y}"));
    // setText does not send editingFinished, so the test sends it by hand as the end of an edit.
    emit standard->editingFinished();
    EXPECT_TRUE(settings.mapTiles(MapStyle::standard).isEmpty());
    EXPECT_TRUE(section.problem()->isVisible());
    EXPECT_EQ(standard->text(), QStringLiteral("ftp://t.example/{z}/{x}/{y}")); // kept for mending
    standard->setText(QStringLiteral("https://t.example/{z}/{x}/{y}.png"));
    emit standard->editingFinished();
    EXPECT_EQ(settings.mapTiles(MapStyle::standard), QStringLiteral("https://t.example/{z}/{x}/{y}.png"));
    EXPECT_FALSE(section.problem()->isVisible());
    // Set past the field, to show that the row follows a change made elsewhere in the settings.
    settings.setMapTiles(MapStyle::hybrid, QStringLiteral("https://h.example/{z}/{x}/{y}"));
    EXPECT_EQ(section.field(MapStyle::hybrid)->text(), QStringLiteral("https://h.example/{z}/{x}/{y}"));
}

TEST(MapTiles, TheStylePickerSaysPicturesNeedAServer) {
    AppModel model;
    StyleSection style(model, false);
    style.show();
    struct Case {
        MapStyle style;
        bool serverSet;
        bool said;
    };
    // The last case sets a server for satellite but picks standard: the note has to appear,
    // because a server counts only for its own style. Route needs no pictures and so no note.
    for (const Case& c : {Case{MapStyle::route, false, false}, Case{MapStyle::satellite, false, true},
                          Case{MapStyle::satellite, true, false}, Case{MapStyle::standard, true, true}}) {
        model.settings().setMapTiles(
            MapStyle::satellite, c.serverSet ? QStringLiteral("https://s.example/{z}/{x}/{y}") : QString());
        OverlayConfig overlay = model.overlay();
        overlay.mapStyle = c.style;
        model.setOverlay(overlay);
        EXPECT_EQ(style.mapNote()->isVisible(), c.said) << rawValue(c.style);
        if (c.said) {
            EXPECT_TRUE(style.mapNote()->text().contains(QStringLiteral("tile server")));
        }
    }
}

TEST(MapTiles, PicturesComeFromTheServerOfTheirStyleAndAreCached) {
    vexa::test::TileServer server;
    AppModel model;
    AppSettings& settings = model.settings();
    // The model's settings may hold templates from an earlier run, so they are cleared before the
    // check for no server.
    for (MapStyle style : {MapStyle::standard, MapStyle::satellite, MapStyle::hybrid})
        settings.setMapTiles(style, QString());
    EXPECT_FALSE(mapPictures(settings)) << "nothing is fetched without a server";
    ASSERT_TRUE(
        settings.setMapTiles(MapStyle::standard, QString::fromStdString(server.base() + "/{z}/{x}/{y}.png")));
    ASSERT_TRUE(settings.setMapTiles(MapStyle::hybrid,
                                     QString::fromStdString(server.base() + "/missing/{z}/{x}/{y}.png")));
    const auto maps = mapPictures(settings);
    ASSERT_TRUE(maps);
    // A ride's preview and export take them with the rest of the composition.
    const RideItem ride(vexa::app::test::paperRide("A", 60));
    // Checks that the ride's request carries the map pictures; the first fetch below goes through
    // it and not through the object above.
    const auto request = model.singleRide(ride).request(ExportPreset::all().front(), 320, 180);
    ASSERT_TRUE(request.maps);
    EXPECT_TRUE(request.maps->snapshot(fourTiles(), 512, 512, MapStyle::standard, {}));

    // Two by two tiles, one request each.
    EXPECT_EQ(server.requests(), 4);
    // The same area again through the other object; the count below stays at 4, so no tile was
    // fetched twice.
    const auto picture = maps->snapshot(fourTiles(), 512, 512, MapStyle::standard, {});
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->width(), 512);
    // Pixel 100 of row 100, four bytes a pixel: byte 402, where offset 2 holds red. Both
    // coordinates are below 256, so the pixel lies in the first tile.
    EXPECT_EQ(picture->row(100)[4 * 100 + 2], 60); // tile x 1: red 60
    EXPECT_TRUE(std::filesystem::exists(geo::defaultTileCacheFolder()));
    EXPECT_EQ(server.requests(), 4) << "from the cache folder";
    // A failing server and a style without one give no picture: the plain panel.
    EXPECT_FALSE(maps->snapshot(fourTiles(), 512, 512, MapStyle::hybrid, {}));
    EXPECT_FALSE(maps->snapshot(fourTiles(), 512, 512, MapStyle::satellite, {}));
    // The hybrid picture gave up after one failed request, 4 + 1, and satellite has no template to
    // ask with.
    EXPECT_EQ(server.requests(), 5);
}

} // namespace
} // namespace vexa::app
