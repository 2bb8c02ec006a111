/*
 * Runs AppSettings against real files in a temporary folder and checks what it reads, what it
 * tells the user at the start and what it leaves on disk. Most tests put bytes at the settings
 * path, build an AppSettings on it, look at its getters and startNotice(), change a value, and
 * then compare the file and the copies kept beside it. Changes are written behind, so a test
 * flushes, or reads through readBack(), before it relies on the file. A second AppSettings on the
 * same path stands for the next start of the app.
 */
#include "app/Core/AppSettings.h"

#include "Core/CountCap.h"
#include "app/support/QtPrinting.h"
#include "bench/support/HeapCount.h"
#include "support/DiskLimit.h"
#include "support/FileBytes.h"
#include "support/OtherLayout.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <unistd.h>

using namespace vexa;
using namespace vexa::app;

namespace {

// Googletest builds a new fixture for each test, so no test sees another's files, and the
// temporary folder is removed with it. Cases inside one test do share the folder, which is why
// several loops clear away copies before the next case.
struct SettingsFixture : testing::Test {
    QTemporaryDir dir;
    // The file lies one folder down, and that folder is not made here. A test that writes nothing
    // first therefore also relies on the settings making their own folder when they save.
    QString file() const { return dir.filePath(QStringLiteral("config/settings.json")); }
    // The file as the settings leave it once their writes are done.
    JSON readBack(AppSettings& settings) const {
        // An ASSERT can't be used in a function that returns a value, so a failed flush is
        // recorded and the reading goes on with whatever the file then holds.
        EXPECT_TRUE(settings.flush());
        return fileValues();
    }
    // The file as it is now; empty when there is none.
    JSON fileValues() const {
        QFile input(file());
        if (!input.open(QIODevice::ReadOnly)) return JSON::object();
        return JSON::parse(input.readAll().toStdString());
    }
    // Replaces the file with the compact dump of the values, so a test can get the expected bytes
    // from the same dump. The QFile closes on return, which puts the bytes on disk before an
    // AppSettings is built. A failed ASSERT leaves only this helper, not the test that called it.
    void writeDefaults(const JSON& values) {
        QDir().mkpath(dir.filePath(QStringLiteral("config")));
        QFile output(file());
        ASSERT_TRUE(output.open(QIODevice::WriteOnly));
        output.write(QByteArray::fromStdString(values.dump()));
    }
    // Doesn't make the parent folder: a caller writing to file() makes "config" first. It is
    // static so that the lambdas without a capture can call it.
    static void writeBytes(const QString& path, const QByteArray& bytes) {
        QFile output(path);
        ASSERT_TRUE(output.open(QIODevice::WriteOnly));
        output.write(bytes);
    }
    // Really makes the folder, in contrast to a bare dir.filePath(), which the tests use for a
    // folder that must be missing.
    QString folder(const QString& name) {
        const QString path = dir.filePath(name);
        QDir().mkpath(path);
        return path;
    }
};

// The random id makes two bikes of the same name different records, while a copy with a changed
// name or idle still replaces the first when saved. The idle can be given so that a test can pass
// a number JSON cannot hold.
EngineProfile bike(const std::string& name, double idle = 1200) {
    EngineProfile profile;
    profile.id = UUID::random();
    profile.name = name;
    profile.idleRPM = idle;
    profile.maxRPM = 9000;
    return profile;
}

} // namespace

// With no file at all the getters give defaults, yet the flush still writes a file: it holds the
// two empty lists of recent projects, and the folder keys stay out because a default folder is not
// stored.
TEST_F(SettingsFixture, FirstRunHasDefaultsAndStoresOnlyTheRecentList) {
    AppSettings settings(file());
    EXPECT_EQ(settings.projectsFolder(), AppSettings::defaultFolder());
    EXPECT_EQ(settings.exportsFolder(), AppSettings::defaultFolder());
    EXPECT_TRUE(settings.exportsPerProject());
    EXPECT_EQ(settings.importCopy(), ImportCopy::never);
    EXPECT_TRUE(settings.savedLooks().empty());
    EXPECT_TRUE(settings.bikes().empty());
    EXPECT_TRUE(settings.isDefault());
    // Only the end is compared, as the part before it depends on the home folder of whoever runs
    // the test.
    EXPECT_TRUE(AppSettings::defaultFolder().endsWith(QStringLiteral("/Videos/Vexa Editor")));

    const JSON values = readBack(settings);
    EXPECT_EQ(values.at("recentProjectPaths"), JSON::array());
    EXPECT_EQ(values.at("recentProjectBookmarks"), JSON::array());
    EXPECT_FALSE(values.contains("projectsFolderPath"));
    EXPECT_FALSE(values.contains("exportsFolderBookmark"));
}

TEST_F(SettingsFixture, ValuesOfTheWrongTypeReadAsTheirDefaults) {
    struct Case {
        JSON exportsPerProject;
        JSON importCopy;
        bool perProject;
        ImportCopy policy;
    };
    // The two settings are judged apart. In the second row the text "false" is no boolean, so it
    // reads as the default true; in the third, 0 is not taken for false nor 2 for a policy; in the
    // last, null falls back to true while "removable" beside it is still read.
    const Case cases[] = {
        {false, "always", false, ImportCopy::always},
        {"false", "sometimes", true, ImportCopy::never},
        {0, 2, true, ImportCopy::never},
        {nullptr, "removable", true, ImportCopy::removable},
    };
    for (const Case& c : cases) {
        // Two ways for a list to come out empty: the looks are no list at all, while the bikes are
        // a proper list whose one record lacks what a bike needs.
        writeDefaults({{"exportsPerProject", c.exportsPerProject},
                       {"importCopy", c.importCopy},
                       {"savedLooks", "not a list"},
                       {"bikes", {{{"name", "half a bike"}}}}});
        AppSettings settings(file());
        EXPECT_EQ(settings.exportsPerProject(), c.perProject) << c.exportsPerProject.dump();
        EXPECT_EQ(settings.importCopy(), c.policy) << c.importCopy.dump();
        EXPECT_TRUE(settings.savedLooks().empty());
        EXPECT_TRUE(settings.bikes().empty());
    }
}

TEST_F(SettingsFixture, MalformedDefaultsAreSetAsideAndStartEmpty) {
    QDir().mkpath(dir.filePath(QStringLiteral("config")));
    QFile output(file());
    ASSERT_TRUE(output.open(QIODevice::WriteOnly));
    // The value before the break is well formed, so reading "never" below shows that nothing is
    // picked out of a file that doesn't parse as a whole.
    output.write("{\"importCopy\": \"always\", trunc");
    // Closed before the settings are built, or they could find bytes still held in the buffer of
    // this QFile missing from the disk.
    output.close();

    // The copy has to exist as soon as the constructor returns; no flush is asked for before it is
    // looked up.
    AppSettings settings(file());
    EXPECT_EQ(settings.importCopy(), ImportCopy::never);
    QFile aside(file() + QStringLiteral(".unreadable"));
    ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
    EXPECT_EQ(aside.readAll(), QByteArray("{\"importCopy\": \"always\", trunc"));
}

TEST_F(SettingsFixture, ASettingsFileThatCannotBeReadIsKeptAndSaidOnce) {
    // As root a file without permissions still reads: a folder in its place
    // cannot be opened by anyone.
    struct Case {
        // The damage is done to a path in a new folder. The flag chooses whether the thing kept is
        // also opened and checked to hold bytes; a folder can't be opened as a file, so for it
        // only its existence is checked.
        const char* name;
        std::function<void(const QString& file)> damage;
        bool sameBytesKept;
    };
    // Sound settings with a policy other than the default, so the result shows which way the
    // permission case went: "always" if the file was read, "never" if it wasn't.
    const QByteArray stored = QByteArray::fromStdString(
        JSON{{"importCopy", "always"}, {"bikes", JSON::array({bike("Kept").toJSON()})}}.dump());
    const Case cases[] = {
        {"malformed", [](const QString& f) { writeBytes(f, "{\"importCopy\": \"always\", trunc"); }, true},
        {"a folder", [](const QString& f) { QDir().mkpath(f); }, false},
        {"no permission",
         [&](const QString& f) {
             writeBytes(f, stored);
             QFile::setPermissions(f, QFileDevice::Permissions());
         },
         true},
        {"over 16 MB", [](const QString& f) { writeBytes(f, QByteArray(17 * 1024 * 1024, ' ') + "{}"); },
         true},
    };
    for (const Case& c : cases) {
        // A folder for each case, so that the ".unreadable" of one case is not already there when
        // the next one looks for its own.
        QTemporaryDir home;
        const QString settingsFile = home.filePath(QStringLiteral("settings.json"));
        c.damage(settingsFile);
        // Root passes over permission bits, so for root this case is an ordinary read without a
        // notice, and the checks on a kept file below don't apply to it.
        const bool readsAnyway = std::string(c.name) == "no permission" && ::geteuid() == 0;
        AppSettings settings(settingsFile);
        if (readsAnyway) {
            EXPECT_EQ(settings.importCopy(), ImportCopy::always) << "root reads it";
            EXPECT_TRUE(settings.startNotice().isEmpty());
            continue;
        }
        EXPECT_EQ(settings.importCopy(), ImportCopy::never) << c.name;
        EXPECT_TRUE(settings.bikes().empty()) << c.name;
        const QString kept = settingsFile + QStringLiteral(".unreadable");
        EXPECT_EQ(
            settings.startNotice(),
            QStringLiteral("Couldn't read the settings in %1. Bikes, saved looks and folders are back to "
                           "their defaults; the old file is kept as %2.")
                .arg(settingsFile, kept))
            << c.name;
        // The flush has to succeed at the old path. In the folder case that needs the folder to be
        // out of the way by now, since a file can't take its name while it stands there.
        settings.saveBike(bike("New"));
        ASSERT_TRUE(settings.flush()) << c.name;
        EXPECT_TRUE(QFileInfo::exists(kept)) << c.name;
        if (c.sameBytesKept) {
            // The kept file may still carry the empty permissions of its case, so the owner gets
            // them back before it is opened.
            QFile::setPermissions(kept, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
            QFile input(kept);
            ASSERT_TRUE(input.open(QIODevice::ReadOnly)) << c.name;
            EXPECT_GT(input.size(), 0) << c.name;
        }
        // The next start finds an ordinary file holding just the new bike. The kept copy beside it
        // is no reason to give the notice again.
        AppSettings reread(settingsFile);
        ASSERT_EQ(reread.bikes().size(), 1u) << c.name;
        EXPECT_TRUE(reread.startNotice().isEmpty()) << "said once: " << c.name;
    }
}

// Records that don't decode are missing from the getters but stay in the file, behind those that
// do. Stored as good, half, other and with one bike added, the list is written as good, other,
// added, half.
TEST_F(SettingsFixture, RecordsThatDoNotDecodeAreCarriedThroughUnchanged) {
    const EngineProfile good = bike("Good"), other = bike("Other");
    const JSON halfABike = {{"name", "half a bike"}};
    const JSON oddLook = {{"id", 7}};
    const ImageLook look{"mine", "Mine", {}};
    writeDefaults({{"bikes", JSON::array({good.toJSON(), halfABike, other.toJSON()})},
                   {"savedLooks", JSON::array({oddLook, look.toJSON()})}});
    AppSettings settings(file());
    ASSERT_EQ(settings.bikes().size(), 2u);
    EXPECT_EQ(settings.bikes()[0], good);
    EXPECT_EQ(settings.bikes()[1], other);
    ASSERT_EQ(settings.savedLooks().size(), 1u);

    const EngineProfile added = bike("Added");
    settings.saveBike(added);
    // Clears the looks the settings know. The odd record was never among them, so it is all that
    // remains in the stored list.
    settings.setSavedLooks({});
    const JSON values = readBack(settings);
    EXPECT_EQ(values.at("bikes"), JSON::array({good.toJSON(), other.toJSON(), added.toJSON(), halfABike}));
    EXPECT_EQ(values.at("savedLooks"), JSON::array({oddLook}));

    // A value that is no list at all is kept too.
    writeDefaults({{"bikes", "not a list"}});
    // The stored text can't hold a new bike, so it becomes the last entry of a new list: "not a
    // list" turns into [added, "not a list"].
    AppSettings odd(file());
    EXPECT_TRUE(odd.bikes().empty());
    odd.saveBike(added);
    EXPECT_EQ(readBack(odd).at("bikes"), JSON::array({added.toJSON(), "not a list"}));
}

// A file that can't be opened gives empty bytes, so comparing it with known content fails as an
// ordinary expectation instead of stopping the test.
QByteArray bytesOf(const QString& path) {
    QFile input(path);
    return input.open(QIODevice::ReadOnly) ? input.readAll() : QByteArray();
}

// Hidden and system files are listed too, so a leftover temporary file would show up. Sorting by
// name lets the result be compared with a fixed list.
QStringList filesIn(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

// The loop runs up to and including the most, giving one bike too many: with 1,000 shown, "Bike 0"
// to "Bike 999" fit and "Bike 1000" is the one past them.
JSON bikesPastTheirMost() {
    JSON bikes = JSON::array();
    for (size_t i = 0; i <= mostSaved; ++i)
        bikes.push_back(bike("Bike " + std::to_string(i)).toJSON());
    return bikes;
}

JSON looksPastTheirMost() {
    JSON looks = JSON::array();
    for (size_t i = 0; i <= mostSaved; ++i)
        looks.push_back(ImageLook{UUID::random().text(), "Look " + std::to_string(i), {}}.toJSON());
    return looks;
}

// A bike with one gear more than a bike holds, as an earlier version saved it.
JSON bikeWithAGearTooMany(const std::string& name, EngineProfile* shown = nullptr) {
    EngineProfile geared = bike(name);
    geared.gearing = EngineProfile::Gearing{{}, {23, 73}, {14, 50}, 2.0, std::nullopt};
    geared.gearing->gears.assign(mostFew, {14, 30});
    if (shown) *shown = geared;
    JSON stored = geared.toJSON();
    stored["gearing"]["gears"].push_back({{"driving", 15}, {"driven", 30}});
    return stored;
}

TEST_F(SettingsFixture, ListsPastTheirMostShowTheirFirstAreSaidAndKeepTheFileWhole) {
    EngineProfile geared;
    const JSON gearedPast = bikeWithAGearTooMany("Geared", &geared);
    struct Case {
        const char* name;
        JSON stored;
        QString lists; // as the rider is told of them
    };
    // The places named in the notice are positions in the stored list. In the second case the
    // bikes at 0 and 2 are cut and the plain one at 1 is passed over, and the wording changes to
    // "of each" for more than one list.
    const Case cases[] = {
        {"a bike's gears",
         {{"bikes", JSON::array({gearedPast})}},
         QStringLiteral("held more than 100 entries in “bikes[0].gearing.gears”; the first 100 are shown")},
        {"two bikes' gears",
         {{"bikes", JSON::array({gearedPast, bike("Plain").toJSON(), bikeWithAGearTooMany("Other")})}},
         QStringLiteral("held more than 100 entries in “bikes[0].gearing.gears” and more than 100 entries in "
                        "“bikes[2].gearing.gears”; the first 100 of each are shown")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeDefaults(c.stored);
        const QByteArray theirs = QByteArray::fromStdString(c.stored.dump());
        // The last case left its copy under this name. With an older, different copy in place the
        // new one would get another name, and the notice would not match.
        QFile::remove(file() + QStringLiteral(".whole"));
        AppSettings settings(file());
        const QString kept = file() + QStringLiteral(".whole");
        EXPECT_EQ(settings.startNotice(),
                  QStringLiteral("%1 %2, and the whole file is kept as %3.").arg(file(), c.lists, kept));
        QFile whole(kept);
        ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
        EXPECT_EQ(whole.readAll(), theirs);
    }
    // The bike is shown with its first gears.
    writeDefaults({{"bikes", JSON::array({gearedPast})}});
    // The stored record has 101 gears and `geared` was taken before the last was added, so
    // equality means that exactly the extra gear is left out.
    EXPECT_EQ(AppSettings(file()).bikes(), std::vector{geared});
}

// Those not shown are told, each time, as the rider cannot see them.
TEST_F(SettingsFixture, RecordsPastTheMostAreCarriedThroughWholeWithoutACopyAndTold) {
    // Holds the default locale as it was, to be put back at the end, because the default is shared
    // by the whole process.
    const QLocale before;
    // The expected notices write 1,000 with an English comma, so the locale is fixed while they
    // are compared.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const JSON bikesPast = bikesPastTheirMost();
    const struct {
        const char* name;
        JSON values;
        QString held;
    } told[] = {{"bikes", {{"bikes", bikesPast}}, QStringLiteral("1 bike")},
                {"looks", {{"savedLooks", looksPastTheirMost()}}, QStringLiteral("1 saved look")}};
    for (const auto& c : told) {
        SCOPED_TRACE(c.name);
        writeDefaults(c.values);
        EXPECT_EQ(
            AppSettings(file()).startNotice(),
            QStringLiteral("%1 holds %2 past the 1,000 the editor shows; they are kept in the file as they "
                           "are.")
                .arg(file(), c.held));
    }
    const JSON looksPast = looksPastTheirMost();
    writeDefaults({{"bikes", bikesPast}, {"savedLooks", looksPast}});
    // Three starts in a row, with a value that differs from the stored one each time (the default
    // is true), so every round really rewrites the file. Had a write dropped the records not
    // shown, the next round would have no notice to give.
    for (const bool perProject : {false, true, false}) {
        AppSettings settings(file());
        EXPECT_EQ(
            settings.startNotice(),
            QStringLiteral("%1 holds 1 bike and 1 saved look past the 1,000 the editor shows; they are kept "
                           "in the file as they are.")
                .arg(file()));
        ASSERT_EQ(settings.bikes().size(), mostSaved);
        // The shown bikes end at "Bike 999"; "Bike 1000" is present in the file alone.
        EXPECT_EQ(settings.bikes().back().name, "Bike " + std::to_string(mostSaved - 1));
        EXPECT_EQ(settings.savedLooks().size(), mostSaved);
        settings.setExportsPerProject(perProject);
        ASSERT_TRUE(settings.flush());
    }
    // No ".whole" copy is made here, unlike for a cut bike: the records past the most go back into
    // the file itself, so nothing would be lost that a copy could save.
    EXPECT_EQ(filesIn(QFileInfo(file()).path()), QStringList{QStringLiteral("settings.json")});
    EXPECT_EQ(fileValues().at("bikes"), bikesPast);
    EXPECT_EQ(fileValues().at("savedLooks"), looksPast);

    // The list is full; those not read go back after the ones read, as they were.
    AppSettings settings(file());
    // A new id is refused once the shown list is full. The bike counted as not added is this one,
    // not the stored record past the most.
    EXPECT_EQ(settings.saveBike(bike("Added")),
              QStringLiteral("The editor holds at most 1,000 bikes; 1 wasn't added."));
    // Replacing a bike by its id doesn't lengthen the list, so it still works when the list is
    // full. The written list keeps its 1,001 entries, with the change at the front and the unread
    // bike at the back.
    EngineProfile renamed = settings.bikes().front();
    renamed.name = "Renamed";
    settings.saveBike(renamed);
    const JSON written = readBack(settings).at("bikes");
    ASSERT_EQ(written.size(), bikesPast.size());
    EXPECT_EQ(written.front().at("name"), "Renamed");
    EXPECT_EQ(written.back(), bikesPast.back());
    QLocale::setDefault(before);
}

// The most counts every entry, read or not: a record past it is kept as it
// was, not read, however many before it fail to.
TEST_F(SettingsFixture, TheMostCountsEntriesThatDoNotDecode) {
    JSON bikes = JSON::array();
    for (size_t i = 0; i < mostSaved; ++i)
        bikes.push_back(0);
    bikes.push_back(bike("Past the most").toJSON());
    writeDefaults({{"bikes", bikes}});
    AppSettings settings(file());
    EXPECT_TRUE(settings.bikes().empty());
    EXPECT_TRUE(settings.startNotice().contains(QStringLiteral(" holds 1 bike past the ")));
    // A change elsewhere forces a write, which must bring back all 1,001 entries in their old
    // order, not put the undecoded ones behind the real bike.
    settings.setExportsPerProject(false);
    EXPECT_EQ(readBack(settings).at("bikes"), bikes);
}

// A list of millions is read past, not built: the settings open with the
// first entries, the rider is told, and the file as it was is kept beside.
// The unknown list read past too is written back whole, so it is not told.
TEST_F(SettingsFixture, AListOfMillionsIsReadPastToldAndKeptWhole) {
    // Built as text, since a JSON value for each of the two million entries is what the settings
    // are meant to do without. The first entry stands in the opening literal, hence the loops from
    // 1; the second list has 2,000 entries, twice the most.
    std::string text = "{\"bikes\": [0";
    for (int i = 1; i < 2'000'000; ++i)
        text += ",0";
    text += "], \"theirs\": [1";
    for (size_t i = 1; i < 2 * mostSaved; ++i)
        text += ",1";
    text += "]}";
    QDir().mkpath(dir.filePath(QStringLiteral("config")));
    writeBytes(file(), QByteArray::fromStdString(text));
    AppSettings settings(file());
    EXPECT_TRUE(settings.bikes().empty());
    const QString kept = file() + QStringLiteral(".whole");
    EXPECT_EQ(settings.startNotice(),
              QStringLiteral(
                  "%1 held more than 1,000 entries in “bikes”; the first 1,000 are shown, and the whole file "
                  "is kept as %2.")
                  .arg(file(), kept));
    // Compared inside EXPECT_TRUE so that a failure doesn't print megabytes of text.
    EXPECT_TRUE(bytesOf(kept) == QByteArray::fromStdString(text));
}

// What the parser read past is told, as members of an object or entries in
// a list, only within the bikes and looks, which a record written back cuts;
// any other setting is written back whole, so nothing of it is cut. A list or
// record holding just as many as the parser keeps was not read past, whatever
// it read past elsewhere.
TEST_F(SettingsFixture, WhatIsReadPastIsToldOnlyWhereItIsCut) {
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // An object and a list of 2,000 entries each, twice the most, as raw text. Where they are
    // placed decides the outcome: at the top level they give no notice, inside a bike or a look
    // they count as cut.
    std::string members = "{\"k0\": 0", entries = "[1";
    for (size_t i = 1; i < 2 * mostSaved; ++i) {
        members += ",\"k" + std::to_string(i) + "\": 0";
        entries += ",1";
    }
    members += "}";
    entries += "]";
    // A record of `list` carrying `theirs` among its members.
    const auto inA = [](const std::string& list, const JSON& record, const std::string& theirs) {
        const std::string text = record.dump();
        return "{\"" + list + "\": [" + text.substr(0, text.size() - 1) + ", \"theirs\": " + theirs + "}]}";
    };
    const JSON mine = bike("Mine").toJSON(), look = ImageLook{"mine", "Mine", {}}.toJSON();
    const std::string bikesAsManyAsKept = "\"bikes\": " + bikesPastTheirMost().dump();
    JSON bikeAsFullAsKept = mine;
    // Counts members rather than rounds, as the bike already has some of its own. It ends at 1,001
    // members, one more than the most, which is still as many as the parser keeps, so nothing of
    // this bike is read past.
    for (size_t i = 0; bikeAsFullAsKept.size() <= mostSaved; ++i)
        bikeAsFullAsKept["k" + std::to_string(i)] = i;
    const struct {
        const char* name;
        std::string text;
        const char* said; // empty: no cut told, nothing kept beside
        const char* held; // past the most shown, told without a copy
    } cases[] = {
        {"an unknown object", "{\"theirs\": " + members + "}", "", ""},
        {"an unknown list", "{\"theirs\": " + entries + "}", "", ""},
        {"an object in a bike", inA("bikes", mine, members), "too many members of 1 object", ""},
        {"a list in a bike", inA("bikes", mine, entries), "too many entries in 1 list", ""},
        {"a list in a look", inA("savedLooks", look, entries), "too many entries in 1 list", ""},
        {"bikes as many as kept, nothing read past", "{" + bikesAsManyAsKept + "}", "", "1 bike"},
        {"bikes as many as kept, an unknown list read past",
         "{" + bikesAsManyAsKept + ", \"theirs\": " + entries + "}", "", "1 bike"},
        {"a bike as full as kept, an unknown object read past",
         "{\"bikes\": [" + bikeAsFullAsKept.dump() + "], \"theirs\": " + members + "}", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the copies of the case before as well, since the cases without a cut expect
        // settings.json to be the only file in the folder.
        QDir(dir.filePath(QStringLiteral("config"))).removeRecursively();
        QDir().mkpath(dir.filePath(QStringLiteral("config")));
        writeBytes(file(), QByteArray::fromStdString(c.text));
        AppSettings settings(file());
        const QString kept = file() + QStringLiteral(".whole");
        // Nothing was cut. The notice is then either empty or the one about records past the most,
        // and in both cases there is no copy and wasShortened() stays false.
        if (*c.said == '\0') {
            EXPECT_EQ(settings.startNotice(),
                      *c.held == '\0'
                          ? QString()
                          : QStringLiteral("%1 holds %2 past the 1,000 the editor shows; they are "
                                           "kept in the file as they are.")
                                .arg(file(), QString::fromUtf8(c.held)));
            EXPECT_FALSE(settings.wasShortened());
            EXPECT_EQ(filesIn(QFileInfo(file()).path()), QStringList{QStringLiteral("settings.json")});
            continue;
        }
        EXPECT_EQ(
            settings.startNotice(),
            QStringLiteral("%1 held %2; the first of each, as many as it may hold, are shown, and the whole "
                           "file is kept as %3.")
                .arg(file(), QString::fromUtf8(c.said), kept));
        EXPECT_TRUE(bytesOf(kept) == QByteArray::fromStdString(c.text));
    }
    QLocale::setDefault(before);
}

// The start reads lists and objects to their most; a change of another
// setting writes back whole what it never changed, as every stored kind does.
TEST_F(SettingsFixture, ListsAndObjectsPastTheMostAreWrittenBackWholeWhenAnotherSettingChanges) {
    constexpr std::size_t count = 20 * mostSaved;
    JSON list = JSON::array(), object = JSON::object(), keys = JSON::object();
    for (std::size_t i = 0; i < count; ++i) {
        list.push_back(i);
        object["k" + std::to_string(i)] = i;
    }
    // Here the many keys are settings of their own at the top level, not members of one value, so
    // the limit falls on the root object of the file.
    for (std::size_t i = 0; i < 2 * mostSaved; ++i)
        keys["theirs " + std::to_string(i)] = i;
    // One real bike followed by 2,000 numbers: a list the settings do read, both longer than they
    // show and full of entries that don't decode.
    JSON bikes = JSON::array({bike("Mine").toJSON()});
    for (std::size_t i = 0; i < 2 * mostSaved; ++i)
        bikes.push_back(i);
    const struct {
        const char* name;
        JSON values;
    } cases[] = {{"an unknown list", {{"theirs", list}}},
                 {"an unknown object", {{"theirs", {{"nested", object}}}}},
                 {"keys past the most", keys},
                 {"a known list", {{"bikes", bikes}}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeDefaults(c.values);
        AppSettings settings(file());
        // The default is true, so this is a real change and the file is rewritten around the long
        // values.
        settings.setExportsPerProject(false);
        JSON expected = c.values;
        expected["exportsPerProject"] = false;
        JSON written = readBack(settings);
        // The settings add their two lists of recent projects when they write. They are not in the
        // expected values, so they are taken out before the comparison.
        written.erase("recentProjectPaths");
        written.erase("recentProjectBookmarks");
        // The sizes are compared first because the full comparison prints no values when it fails.
        EXPECT_EQ(written.size(), expected.size());
        EXPECT_TRUE(written == expected);
    }
}

// A hostile file is read past at the start, to the settings' most: writing
// the settings over it, and looking whether a copy beside it keeps a record
// the start cut, read it to the same most and build no more of it.
TEST_F(SettingsFixture, WritingOverAHostileFileOrBesideAHostileCopyBuildsNoMoreOfIt) {
    constexpr std::size_t zeros = 2'000'000;
    std::string hostile = "{\"bikes\": [0";
    for (std::size_t i = 1; i < zeros; ++i)
        hostile += ",0";
    hostile += "]}";
    // A name one character too long is enough to make the start look for a copy that holds the
    // whole record. In the second case the copy it finds beside the file is the huge one.
    const std::string cutName =
        JSON{{"bikes", JSON::array({bike(std::string(AppSettings::longestName + 1, 'n')).toJSON()})}}.dump();
    const struct {
        const char* name;
        std::string file;
        std::string copy; // none when empty
    } cases[] = {{"the file", hostile, ""}, {"a copy beside it", cutName, hostile}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QTemporaryDir folder;
        const QString file = folder.filePath(QStringLiteral("settings.json"));
        writeBytes(file, QByteArray::fromStdString(c.file));
        if (!c.copy.empty()) writeBytes(file + QStringLiteral(".whole"), QByteArray::fromStdString(c.copy));
        // The peak starts again only after the files are written, so the text this test built
        // belongs to the starting amount and not to the growth measured below.
        const std::size_t before = bench::restartHeapPeak();
        {
            AppSettings settings(file);
            EXPECT_TRUE(settings.startNotice().contains(QStringLiteral("kept as")))
                << settings.startNotice().toStdString();
            settings.setExportsPerProject(false);
            ASSERT_TRUE(settings.flush());
        }
        // Read whole, the list would take a value of JSON for each entry.
        EXPECT_LT(bench::heapPeakBytes() - before, zeros * sizeof(JSON) / 2);
    }
}

TEST_F(SettingsFixture, ACutBikeIsKeptWholeOnceAndSaidOnceWhateverElseChanges) {
    writeDefaults({{"bikes", JSON::array({bike("Plain").toJSON(), bikeWithAGearTooMany("Geared")})}});
    const QByteArray theirs = bytesOf(file());
    const QString kept = file() + QStringLiteral(".whole");
    QStringList notices;
    // The changed setting alters the file between starts, so file and copy no longer match as a
    // whole. The later starts must still see that the copy holds the cut bike, and neither tell of
    // it again nor make a second copy.
    for (const bool perProject : {false, true, false}) {
        AppSettings settings(file());
        notices << settings.startNotice();
        settings.setExportsPerProject(perProject);
        ASSERT_TRUE(settings.flush());
    }
    EXPECT_TRUE(notices[0].endsWith(QStringLiteral(" kept as %1.").arg(kept))) << notices[0].toStdString();
    EXPECT_EQ(notices.mid(1), (QStringList{QString(), QString()}));
    EXPECT_EQ(filesIn(QFileInfo(file()).path()),
              (QStringList{QStringLiteral("settings.json"), QStringLiteral("settings.json.whole")}));
    // The copy still has the bytes from before the first start, so the later writes did not touch
    // it.
    EXPECT_EQ(bytesOf(kept), theirs);
}

TEST_F(SettingsFixture, HugeNamesAreCutAndAFileTooLargeToReadBackIsNeverWritten) {
    std::string huge(longestParsedString, 'n');
    // Puts one character of four bytes where the last allowed one belongs. The limit counts
    // characters, so the name keeps longestName - 1 letters and the whole motorcycle, which is
    // longestName + 3 bytes; a cut by bytes would split it.
    huge.replace(AppSettings::longestName - 1, 4, "\xF0\x9F\x8F\x8D"); // a motorcycle across the cut
    EngineProfile named = bike("");
    named.name = huge;
    writeDefaults({{"bikes", JSON::array({named.toJSON()})}});
    AppSettings settings(file());
    ASSERT_EQ(settings.bikes().size(), 1u);
    EXPECT_EQ(settings.bikes()[0].name, std::string(AppSettings::longestName - 1, 'n') + "\xF0\x9F\x8F\x8D");

    const JSON before = readBack(settings);
    QSignalSpy failed(&settings, &AppSettings::writeFailed);
    // The text alone is as long as the largest file, so with its key and quotes the file must come
    // out too large. Setting the value succeeds all the same; it is the flush that refuses and
    // reports.
    ASSERT_TRUE(settings.defaults().set("notes", std::string(DefaultsWriter::largestFile, 'x')));
    EXPECT_FALSE(settings.flush());
    ASSERT_EQ(failed.count(), 1);
    EXPECT_EQ(failed.front().front().toString(),
              QStringLiteral("Couldn't save the settings to %1: the settings are too large to be read back")
                  .arg(file()));
    EXPECT_EQ(fileValues(), before) << "the file the app can read stays";

    // Too large only when indented: written compact, and read back whole.
    settings.defaults().remove("notes");
    // 1.6 million zeros in lists no longer than a setting keeps.
    const JSON counts(std::vector(100, std::vector(100, std::vector<int>(160, 0))));
    ASSERT_TRUE(settings.defaults().set("counts", counts));
    ASSERT_TRUE(settings.flush());
    EXPECT_LE(QFileInfo(file()).size(), qint64(DefaultsWriter::largestFile));
    AppSettings reread(file());
    ASSERT_TRUE(reread.defaults().value("counts"));
    EXPECT_TRUE(*reread.defaults().value("counts") == counts);
    EXPECT_EQ(reread.bikes().size(), 1u);
}

TEST_F(SettingsFixture, AFileWhoseValuesWouldBeWrittenBackTooLargeIsKeptAsideAndANewOneWritten) {
    // Numbers written in their shortest form take three times the bytes: 1E9 is
    // 1000000000.0. Lists of lists, each no longer than a setting keeps, so the
    // whole file is read.
    std::string numbers = "[1E9";
    for (int i = 1; i < 1000; ++i)
        numbers += ",1E9";
    numbers += "]";
    std::string group = "[" + numbers;
    for (int i = 1; i < 100; ++i)
        group += "," + numbers;
    group += "]";
    std::string text = R"({"importCopy": "always", "rider": [)" + group;
    // An entry takes 4 bytes here with its comma and 13 when written back. From a third of the
    // largest size on, the file written back would be about 13/12 of what is allowed, although the
    // one read is well formed.
    while (text.size() < DefaultsWriter::largestFile / 3)
        text += "," + group;
    text += "]}";
    QDir().mkpath(dir.filePath(QStringLiteral("config")));
    writeBytes(file(), QByteArray::fromStdString(text));

    AppSettings settings(file());
    // The file says "always", so the default here means that it was set aside as a whole, not read
    // in part.
    EXPECT_EQ(settings.importCopy(), ImportCopy::never);
    EXPECT_EQ(settings.defaults().keptAs(), file() + QStringLiteral(".unreadable"));
    EXPECT_EQ(vexa::test::readFile<std::string>(settings.defaults().keptAs().toStdString()), text);
    // Differs both from the default and from the "always" in the file set aside, so the value read
    // below can come from the new file alone.
    settings.setImportCopy(ImportCopy::removable);
    ASSERT_TRUE(settings.flush());
    EXPECT_EQ(AppSettings(file()).importCopy(), ImportCopy::removable);
}

TEST_F(SettingsFixture, NamesAtTheirLimitReadBackWholeAndACutOneKeepsTheFileWhole) {
    std::string full; // the longest name, of letters beyond the basic plane
    // Each of these characters takes four bytes in UTF-8 and two units in a QString. The name is
    // therefore far longer than the limit by either of those counts and fits only when characters
    // are counted.
    for (qsizetype i = 0; i < AppSettings::longestName; ++i)
        full += "\xF0\x9D\x90\x80";
    {
        AppSettings settings(file());
        settings.saveBike(bike(full));
        settings.setSavedLooks({ImageLook{UUID::random().text(), full, {}}});
        ASSERT_TRUE(settings.flush());
    }
    QFile stored(file());
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    const QByteArray saved = stored.readAll();
    stored.close();
    {
        AppSettings reopened(file());
        EXPECT_TRUE(reopened.startNotice().isEmpty());
        ASSERT_EQ(reopened.bikes().size(), 1u);
        EXPECT_EQ(reopened.bikes()[0].name, full);
        ASSERT_EQ(reopened.savedLooks().size(), 1u);
        EXPECT_EQ(reopened.savedLooks()[0].name, full);
        // A copy of the looks, because clearing them on the way empties the settings' own list
        // before they are set again.
        const std::vector<ImageLook> looks = reopened.savedLooks();
        // Saving the same bike and putting the same looks back must lead to the very same bytes,
        // so neither the order of the keys nor the layout may depend on how the values got there.
        reopened.saveBike(reopened.bikes()[0]);
        reopened.setSavedLooks({});
        reopened.setSavedLooks(looks);
        ASSERT_TRUE(reopened.flush());
    }
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    EXPECT_EQ(stored.readAll(), saved) << "saved again, byte for byte";
    stored.close();

    // One character more was never typed here: shown cut, the file kept whole.
    EngineProfile longer = bike(full + "x");
    writeDefaults({{"bikes", JSON::array({longer.toJSON()})}});
    const QByteArray theirs = JSON({{"bikes", JSON::array({longer.toJSON()})}}).dump().c_str();
    AppSettings cut(file());
    ASSERT_EQ(cut.bikes().size(), 1u);
    EXPECT_EQ(cut.bikes()[0].name, full);
    const QString kept = file() + QStringLiteral(".whole");
    EXPECT_TRUE(cut.startNotice().contains(kept)) << cut.startNotice().toStdString();
    QFile whole(kept);
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    EXPECT_EQ(whole.readAll(), theirs);
}

// Gives a bike whose name is a single character too long, the smallest cut that makes the settings
// keep the whole file beside.
JSON cutBike() {
    return bike(std::string(size_t(AppSettings::longestName) + 1, 'x')).toJSON();
}

TEST_F(SettingsFixture, AWholeCopyThatCannotBeWrittenLeavesTheSettingsInPlaceUntilThereIsRoom) {
    // The other 300 bikes make the file large enough for half its size to hold a real part of a
    // copy. With the cut one there are 301 bikes, the number expected below.
    JSON bikes = JSON::array({cutBike()});
    for (int i = 0; i < 300; ++i)
        bikes.push_back(bike("Bike " + std::to_string(i)).toJSON());
    writeDefaults({{"bikes", bikes}});
    const QByteArray theirs = bytesOf(file());
    {
        // Allows half the size of the file, so a full copy can't be written. It stands before the
        // settings in the block and is therefore destroyed after them, which keeps the limit in
        // force for as long as they live.
        const vexa::test::DiskLimit full(uint64_t(theirs.size() / 2));
        AppSettings settings(file());
        EXPECT_EQ(settings.bikes().size(), 301u);
        EXPECT_EQ(settings.startNotice(),
                  QStringLiteral("Some bike or look names in %1 were longer than %2 characters and show "
                                 "shortened; there was no room to keep a copy, so that file is left as it is "
                                 "and changes are not saved.")
                      .arg(file())
                      .arg(AppSettings::longestName));
        QSignalSpy failed(&settings, &AppSettings::writeFailed);
        // The bike can't be stored: writing the cut names over the only whole file would lose the
        // rest of them, so the flush fails and gives the same reason as the notice.
        settings.saveBike(bike("New"));
        EXPECT_FALSE(settings.flush());
        ASSERT_EQ(failed.count(), 1);
        EXPECT_EQ(failed.front().front().toString(),
                  QStringLiteral("Couldn't save the settings to %1: there was no room to keep a copy, so the "
                                 "file there is left as it is")
                      .arg(file()));
    }
    EXPECT_EQ(bytesOf(file()), theirs);
    EXPECT_EQ(filesIn(QFileInfo(file()).path()), QStringList{QStringLiteral("settings.json")})
        << "nothing partial";

    // With the limit gone, a new start makes the copy it could not make before. It shows 301 bikes
    // again, without the one that was refused.
    AppSettings roomy(file());
    EXPECT_EQ(roomy.bikes().size(), 301u);
    EXPECT_TRUE(roomy.startNotice().contains(file() + QStringLiteral(".whole")))
        << roomy.startNotice().toStdString();
    EXPECT_EQ(bytesOf(file() + QStringLiteral(".whole")), theirs);
}

TEST_F(SettingsFixture, CutSettingsReadTwiceAreKeptWholeOnceAndSaidOnce) {
    struct Case {
        QByteArray beside; // an older copy already there
        QStringList files;
    };
    // With nothing beside it the copy is named ".whole". An older copy that doesn't hold this bike
    // is neither reused nor overwritten, so the new one becomes ".whole2". The last name in the
    // list is the one the notice must give.
    const Case cases[] = {
        {{}, {QStringLiteral("settings.json"), QStringLiteral("settings.json.whole")}},
        {"an older copy",
         {QStringLiteral("settings.json"), QStringLiteral("settings.json.whole"),
          QStringLiteral("settings.json.whole2")}},
    };
    for (const Case& c : cases) {
        QDir(QFileInfo(file()).path()).removeRecursively();
        writeDefaults({{"bikes", JSON::array({cutBike()})}});
        if (!c.beside.isEmpty()) writeBytes(file() + QStringLiteral(".whole"), c.beside);
        const QString kept = QFileInfo(file()).path() + u'/' + c.files.back();
        // Neither object writes the settings, so the second reads the same uncut file. It has
        // nothing to tell because the copy made by the first already holds the bike whole.
        const AppSettings first(file());
        const AppSettings second(file()); // started again before the first wrote
        EXPECT_TRUE(first.startNotice().endsWith(QStringLiteral(" kept as %1.").arg(kept)))
            << first.startNotice().toStdString();
        EXPECT_EQ(second.startNotice(), QString()) << "said once";
        EXPECT_EQ(filesIn(QFileInfo(file()).path()), c.files);
        EXPECT_EQ(bytesOf(kept), bytesOf(file()));
    }
}

TEST_F(SettingsFixture, FoldersPersistAndTheDefaultIsNeverStored) {
    const QString projects = folder(QStringLiteral("Projects"));
    {
        AppSettings settings(file());
        QSignalSpy changed(&settings, &AppSettings::projectsFolderChanged);
        settings.setProjectsFolder(projects);
        // The same folder with a slash at its end counts as no change, so the signal stays at one.
        settings.setProjectsFolder(projects + QStringLiteral("/"));
        EXPECT_EQ(changed.count(), 1);
        EXPECT_FALSE(settings.isDefault());
        EXPECT_EQ(readBack(settings).at("projectsFolderPath"), projects.toStdString());
        EXPECT_TRUE(readBack(settings).contains("projectsFolderBookmark"));
    }
    AppSettings reread(file());
    EXPECT_EQ(reread.projectsFolder(), projects);

    // The default after standardizing counts as the default.
    const QString dotted = AppSettings::defaultFolder().replace(QStringLiteral("/Vexa Editor"),
                                                                QStringLiteral("/./Vexa Editor"));
    reread.setProjectsFolder(dotted);
    EXPECT_TRUE(reread.isDefault());
    EXPECT_FALSE(readBack(reread).contains("projectsFolderPath"));
    EXPECT_FALSE(readBack(reread).contains("projectsFolderBookmark"));
}

TEST_F(SettingsFixture, AFolderWhoseBookmarkNoLongerResolvesFallsBackToItsPath) {
    // Never made, so the bookmark to it leads nowhere and the stored path beside it decides. The
    // projects folder has just a relative path, which is not accepted, and goes back to the
    // default.
    const QString gone = dir.filePath(QStringLiteral("Gone"));
    const QString kept = folder(QStringLiteral("Kept"));
    writeDefaults({{"exportsFolderPath", kept.toStdString()},
                   {"exportsFolderBookmark", UserDefaults::dataValue(Bookmark::make(gone.toStdString()))},
                   {"projectsFolderPath", "relative/path"}});
    AppSettings settings(file());
    EXPECT_EQ(settings.exportsFolder(), kept);
    EXPECT_EQ(settings.projectsFolder(), AppSettings::defaultFolder());
}

TEST_F(SettingsFixture, AFolderWithoutABookmarkRemovesTheEarlierFoldersBookmark) {
    {
        AppSettings settings(file());
        settings.setExportsFolder(folder(QStringLiteral("First")));
        ASSERT_TRUE(readBack(settings).contains("exportsFolderBookmark"));
        // No bookmark is stored for a relative path. If the one for "First" stayed behind, the
        // next start would follow it, since that folder still exists and a bookmark that resolves
        // goes before the path.
        settings.setExportsFolder(QStringLiteral("not/absolute"));
        EXPECT_FALSE(readBack(settings).contains("exportsFolderBookmark"));
    }
    AppSettings reread(file());
    EXPECT_NE(reread.exportsFolder(), dir.filePath(QStringLiteral("First")));
}

TEST_F(SettingsFixture, BikesAreReplacedInPlaceAppendedAndRemoved) {
    AppSettings settings(file());
    QSignalSpy changed(&settings, &AppSettings::bikesChanged);
    EngineProfile first = bike("Single"), second = bike("Twin");
    settings.saveBike(first);
    settings.saveBike(second);
    first.name = "Single 450";
    settings.saveBike(first);
    ASSERT_EQ(settings.bikes().size(), 2u);
    EXPECT_EQ(settings.bikes()[0].name, "Single 450");
    EXPECT_EQ(settings.bikes()[1].name, "Twin");

    settings.removeBike(UUID::random());
    EXPECT_EQ(settings.bikes().size(), 2u);
    // Three saves and one removal of an unknown id make four signals: the removal changes nothing
    // in the list but is still announced.
    EXPECT_EQ(changed.count(), 4);
    settings.removeBike(second.id);
    ASSERT_TRUE(settings.flush());

    AppSettings reread(file());
    ASSERT_EQ(reread.bikes().size(), 1u);
    EXPECT_EQ(reread.bikes()[0], first);
}

// JSON has no number for NaN, so the list with the broken bike can't be encoded and the file keeps
// the list saved before it. The looks are stored apart from the bikes and are saved as usual, and
// the flush reports no failure.
TEST_F(SettingsFixture, ListsThatCannotBeEncodedLeaveTheStoredDataUntouched) {
    AppSettings settings(file());
    const EngineProfile good = bike("Good");
    settings.saveBike(good);
    settings.saveBike(bike("Broken", std::numeric_limits<double>::quiet_NaN()));
    ImageLook look{"mine", "Mine", {}};
    settings.setSavedLooks({look});
    ASSERT_TRUE(settings.flush());

    AppSettings reread(file());
    ASSERT_EQ(reread.bikes().size(), 1u);
    EXPECT_EQ(reread.bikes()[0], good);
    ASSERT_EQ(reread.savedLooks().size(), 1u);
    EXPECT_EQ(reread.savedLooks()[0], look);
}

TEST_F(SettingsFixture, RestoringLocationsKeepsLooksBikesAndRecents) {
    AppSettings settings(file());
    settings.setProjectsFolder(folder(QStringLiteral("P")));
    settings.setExportsFolder(folder(QStringLiteral("E")));
    settings.setExportsPerProject(false);
    settings.setImportCopy(ImportCopy::always);
    settings.saveBike(bike("Kept"));
    settings.noteRecent(dir.filePath(QStringLiteral("Trip.json")));
    EXPECT_FALSE(settings.isDefault());

    // Folders go back by having their keys removed, while the copy policy and the exports switch
    // are written out as "never" and true. Bikes and recent projects are left alone.
    settings.resetLocations();
    EXPECT_TRUE(settings.isDefault());
    EXPECT_EQ(settings.bikes().size(), 1u);
    EXPECT_EQ(settings.recentProjects().size(), 1);
    const JSON values = readBack(settings);
    EXPECT_FALSE(values.contains("projectsFolderPath"));
    EXPECT_FALSE(values.contains("exportsFolderPath"));
    EXPECT_EQ(values.at("importCopy"), "never");
    EXPECT_EQ(values.at("exportsPerProject"), true);
}

TEST_F(SettingsFixture, ARunOfChangesIsWrittenBehindAsOne) {
    AppSettings settings(file());
    // Writes what the first run has to store, so that the write found due below comes from the
    // moves alone.
    ASSERT_TRUE(settings.flush());
    DefaultsWriter& writer = settings.defaults().writer();
    // A dragged handle: every move changes the value, none waits on the disk.
    for (int move = 1; move <= 100; ++move)
        settings.defaults().set("editorPanelHeight", double(move));
    EXPECT_FALSE(fileValues().contains("editorPanelHeight"));
    EXPECT_TRUE(writer.isDue());
    // Waiting runs the event loop, which lets the delayed write happen without a flush. The file
    // then has the value of the last move, 100, out of a hundred set.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !writer.isDue(); }, 10000));
    EXPECT_EQ(fileValues().at("editorPanelHeight"), 100.0);
}

TEST_F(SettingsFixture, AProjectNotedAgainAsTheMostRecentLeavesNothingToWrite) {
    AppSettings settings(file());
    const QString project = folder(QStringLiteral("Ride")) + QStringLiteral("/Ride.json");
    writeBytes(project, "{}");
    settings.noteRecent(project);
    ASSERT_TRUE(settings.flush());
    const DefaultsWriter& writer = settings.defaults().writer();
    // The project already leads the list, so the list stays as it is and no write becomes due.
    settings.noteRecent(project);
    EXPECT_FALSE(writer.isDue());
    // This file doesn't exist, yet it is noted like the first one and goes in front of it.
    const QString other = dir.filePath(QStringLiteral("Other/Other.json"));
    settings.noteRecent(other);
    EXPECT_TRUE(writer.isDue());
    EXPECT_EQ(readBack(settings).at("recentProjectPaths"),
              (JSON{other.toStdString(), project.toStdString()}));
}

TEST_F(SettingsFixture, AFailedWriteStaysDueAndIsReportedOnce) {
    // A file where the settings' folder belongs: no write can succeed.
    QFile blocker(dir.filePath(QStringLiteral("config")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    AppSettings settings(file());
    QSignalSpy failed(&settings, &AppSettings::writeFailed);
    settings.setImportCopy(ImportCopy::always);
    EXPECT_FALSE(settings.flush());
    // Another change and another failed flush must not bring another report: one run of failures
    // is told once.
    settings.setExportsPerProject(false);
    EXPECT_FALSE(settings.flush());
    ASSERT_EQ(failed.count(), 1);
    EXPECT_TRUE(failed.front().front().toString().startsWith(
        QStringLiteral("Couldn't save the settings to ") + file() + QStringLiteral(": ")));

    // Takes the obstacle away. The next flush makes the folder and writes both changes held back
    // so far, with no new change needed to start it.
    ASSERT_TRUE(blocker.remove());
    EXPECT_TRUE(settings.flush());
    EXPECT_EQ(fileValues().at("importCopy"), "always");
    EXPECT_EQ(fileValues().at("exportsPerProject"), false);
    EXPECT_EQ(failed.count(), 1);
}

TEST_F(SettingsFixture, ProjectFolderRule) {
    AppSettings settings(file());
    settings.setProjectsFolder(QStringLiteral("/home/u/Projects"));
    // A project without a file goes to "Untitled" in the projects folder. If the file's folder
    // already has the file's name, that folder is the project's; if not, a folder of that name
    // inside it is. The match minds upper and lower case ("trip" in "Trip" gives /v/Trip/trip),
    // only the last suffix is dropped, and ".." is resolved first.
    const struct {
        QString file;
        QString folder;
    } cases[] = {
        {QString(), QStringLiteral("/home/u/Projects/Untitled")},
        {QStringLiteral("/v/Trip/Trip.json"), QStringLiteral("/v/Trip")},
        {QStringLiteral("/v/Rides/Trip.json"), QStringLiteral("/v/Rides/Trip")},
        {QStringLiteral("/v/Trip/trip.json"), QStringLiteral("/v/Trip/trip")},
        {QStringLiteral("/v/Rides/Trip.old.json"), QStringLiteral("/v/Rides/Trip.old")},
        {QStringLiteral("/v/Rides/../Trip/Trip.json"), QStringLiteral("/v/Trip")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(settings.projectFolder(c.file), c.folder) << c.file.toStdString();

    EXPECT_EQ(settings.exportsFolderOfProject(QStringLiteral("/v/Trip/Trip.json")),
              QStringLiteral("/v/Trip/exports"));
    // With exports per project switched off, the general exports folder is returned as it stands,
    // with nothing of the project's name added.
    settings.setExportsPerProject(false);
    settings.setExportsFolder(QStringLiteral("/v/All"));
    EXPECT_EQ(settings.exportsFolderOfProject(QStringLiteral("/v/Trip/Trip.json")), QStringLiteral("/v/All"));
}

TEST_F(SettingsFixture, PrepareCreatesEveryMissingParent) {
    const QString deep = dir.filePath(QStringLiteral("a/b/c"));
    EXPECT_EQ(AppSettings::prepare(deep), deep);
    EXPECT_TRUE(QDir(deep).exists());
    // Preparing a folder that already exists gives the same answer, so it may be called again at
    // any time.
    EXPECT_EQ(AppSettings::prepare(deep), deep);
}

TEST_F(SettingsFixture, ASettingsFileShownStaysByteForByteAndAnEditKeepsUnknownKeys) {
    const JSON riderNote = {{"text", "Kept by the rider"}, {"count", 3}};
    const EngineProfile mine = bike("Mine");
    JSON stored = {{"bikes", JSON::array({mine.toJSON()})},
                   {"exportsPerProject", false},
                   {"savedLooks", JSON::array({ImageLook{"mine", "Mine", {}}.toJSON()})},
                   {"riderNote", riderNote}};
    // The unknown key is also put inside a bike and a look, as keeping it within a record that
    // gets edited is a separate matter from keeping it at the top level.
    stored["bikes"][0]["riderNote"] = stored["savedLooks"][0]["riderNote"] = riderNote;
    JSON withRecents = stored;
    withRecents["recentProjectPaths"] = withRecents["recentProjectBookmarks"] = JSON::array();
    // Another writer's layout, with the lists of recent projects and without.
    for (const JSON& values : {withRecents, stored}) {
        const std::string text = vexa::test::otherLayout(values);
        QDir().mkpath(dir.filePath(QStringLiteral("config")));
        writeBytes(file(), QByteArray::fromStdString(text));
        // Taken before the settings open the file. The text comparison would miss a rewrite with
        // equal bytes; the stamp is compared to catch that too.
        const vexa::test::FileStamp before = vexa::test::fileStamp(file().toStdString());

        AppSettings settings(file());
        ASSERT_TRUE(settings.flush());
        // Values set again as they were are due, and leave the file as it is.
        settings.setExportsPerProject(false);
        settings.defaults().set("riderNote", riderNote);
        EXPECT_TRUE(settings.defaults().writer().isDue());
        ASSERT_TRUE(settings.flush());
        EXPECT_EQ(vexa::test::readFile<std::string>(file().toStdString()), text);
        EXPECT_TRUE(vexa::test::fileStamp(file().toStdString()) == before);

        // The edited bike comes from `mine`, which knows nothing of the note. The note survives
        // because the save changes the stored record with that id instead of putting a new one in
        // its place.
        EngineProfile edited = mine;
        edited.idleRPM = 1500;
        settings.saveBike(edited);
        settings.addLook(ImageLook{"other", "Other", {}});
        const JSON written = readBack(settings);
        EXPECT_EQ(written["bikes"][0]["idleRPM"], 1500);
        EXPECT_EQ(written["riderNote"], riderNote);
        EXPECT_EQ(written["bikes"][0]["riderNote"], riderNote);
        EXPECT_EQ(written["savedLooks"][0]["riderNote"], riderNote);
    }
}
