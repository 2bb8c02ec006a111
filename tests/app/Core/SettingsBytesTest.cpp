// The settings as large as their fields and lists let the rider make them
// are written and read back whole, within what their reader takes.
#include "Core/Bookmark.h"
#include "Core/CountCap.h"
#include "Core/TextCap.h"
#include "Widgets/LogoOverlay.h"
#include "app/Core/AppSettings.h"
#include "app/Core/RecentProjects.h"
#include "support/WidestValues.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace vexa;
using namespace vexa::app;

namespace {

using vexa::test::widestNumber;
using vexa::test::widestText;

// A path as long as Linux takes.
std::string longestPath() {
    return "/" + widestText(4095);
}

ImageLook widestLook() {
    ImageAdjustments adjustments;
    for (ImageAdjustments::Key key : ImageAdjustments::allKeys) {
        adjustments.set(key, widestNumber);
        // A value held to no less than 0 takes the widest number above it.
        if (adjustments[key] == 0) adjustments.set(key, -widestNumber);
    }
    return {UUID::random().text(), widestText(longestName), adjustments};
}

// A tile server's address as long as one is taken, of characters written as two bytes.
QString longestMapTiles() {
    std::string address = "https://tiles.example.org/{z}/{x}/{y}.png?";
    address.resize(2048, '"');
    return QString::fromStdString(address);
}

TEST(SettingsBytes, TheLargestSettingsTheRiderMakesAreWrittenAndReadBackWhole) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("settings.json"));
    std::vector<EngineProfile> bikes;
    std::vector<ImageLook> looks;
    for (std::size_t i = 0; i < mostSaved; ++i) {
        bikes.push_back(vexa::test::widestBike());
        looks.push_back(widestLook());
    }
    QStringList recents;
    for (qsizetype i = 0; i < recentProjectsLimit; ++i)
        recents << QString::fromStdString("/" + widestText(4094) + std::to_string(i));
    const QString folder = QString::fromStdString(longestPath());
    LogoOverlay logo;
    logo.path = longestPath();
    logo.bookmark = Bookmark::make(logo.path);
    logo.size = logo.opacity = widestNumber;
    {
        AppSettings settings(file);
        settings.setBikes(bikes);
        settings.setSavedLooks(looks);
        settings.setRecentProjects(recents);
        settings.setProjectsFolder(folder);
        settings.setExportsFolder(folder);
        settings.setExportsPerProject(false);
        settings.setImportCopy(ImportCopy::removable);
        for (MapStyle style : {MapStyle::standard, MapStyle::satellite, MapStyle::hybrid})
            ASSERT_TRUE(settings.setMapTiles(style, longestMapTiles()));
        ASSERT_TRUE(settings.defaults().set("logo", logo.toJSON()));
        ASSERT_TRUE(settings.flush());
    }
    EXPECT_LT(std::size_t(QFileInfo(file).size()), DefaultsWriter::largestFile);
    // What it stands on: two counts of 20 characters a gear of every bike.
    EXPECT_GT(std::size_t(QFileInfo(file).size()), mostSaved * mostFew * 2 * 20);

    AppSettings read(file);
    EXPECT_EQ(read.startNotice(), QString());
    EXPECT_TRUE(read.bikes() == bikes);
    EXPECT_TRUE(read.savedLooks() == looks);
    EXPECT_EQ(read.recentProjects(), recents);
    EXPECT_EQ(read.projectsFolder(), folder);
    EXPECT_EQ(read.exportsFolder(), folder);
    EXPECT_EQ(read.mapTiles(MapStyle::hybrid), longestMapTiles());
    ASSERT_TRUE(read.defaults().value("logo"));
    EXPECT_TRUE(LogoOverlay::fromJSON(*read.defaults().value("logo"), "logo") == logo);
}

} // namespace
