// Every file the editor reads back, damaged every way a disk or another
// program damages it: read without a crash or a hang, refused with a reason
// where it cannot be used, and never overwritten or removed.
#include "Core/JSONCoding.h"
#include "Engine/EngineAnalysis.h"
#include "Publish/PublishLibrary.h"
#include "app/Core/AppModel.h"
#include "app/Core/AppSettings.h"
#include "app/Core/StoredReadings.h"
#include "app/Window/ProjectFile.h"
#include "app/support/PostProject.h"
#include "app/support/QtPrinting.h"
#include "app/support/SampleMedia.h"
#include "app/support/TaskDrain.h"
#include "support/FileBytes.h"
#include "support/Fixtures.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>

using namespace vexa;

namespace {

namespace fs = std::filesystem;

// A damaged copy of a good file's JSON.
using Damage = std::function<std::string(const JSON& good)>;

// Each value of an object (or array) turned into another type.
JSON otherTypes(const JSON& value) {
    if (value.is_object()) {
        JSON changed = JSON::object();
        for (const auto& [key, member] : value.items())
            changed[key] = member.is_string() ? JSON(7) : member.is_number() ? JSON("seven") : JSON::array();
        return changed;
    }
    return JSON("not a record");
}

// Every number replaced by `text` in the JSON's text (it may not be JSON then).
std::string numbersAs(const JSON& good, const std::string& text) {
    std::function<JSON(const JSON&)> mark = [&](const JSON& value) -> JSON {
        if (value.is_number()) return JSON("@number@");
        if (value.is_object()) {
            JSON copy = JSON::object();
            for (const auto& [key, member] : value.items())
                copy[key] = mark(member);
            return copy;
        }
        if (value.is_array()) {
            JSON copy = JSON::array();
            for (const JSON& member : value)
                copy.push_back(mark(member));
            return copy;
        }
        return value;
    };
    std::string dumped = mark(good).dump();
    for (size_t at; (at = dumped.find("\"@number@\"")) != std::string::npos;)
        dumped.replace(at, 10, text);
    return dumped;
}

JSON longStrings(const JSON& value) {
    if (value.is_string()) return JSON(std::string(5 << 20, 'w'));
    JSON copy = value;
    if (value.is_structured())
        for (auto& member : copy)
            member = longStrings(member);
    return copy;
}

struct DamageCase {
    const char* name;
    Damage damage;
};

const DamageCase damages[] = {
    {"empty", [](const JSON&) { return std::string(); }},
    {"truncated",
     [](const JSON& good) {
         const std::string text = good.dump(2);
         return text.substr(0, text.size() / 2);
     }},
    {"wrong types", [](const JSON& good) { return otherTypes(good).dump(); }},
    {"huge numbers", [](const JSON& good) { return numbersAs(good, "1e308999"); }},
    {"huge integers", [](const JSON& good) { return numbersAs(good, "92233720368547758079"); }},
    {"NaN", [](const JSON& good) { return numbersAs(good, "NaN"); }},
    {"very long strings", [](const JSON& good) { return longStrings(good).dump(); }},
    {"deep nesting", [](const JSON&) { return std::string(200000, '[') + std::string(200000, ']'); }},
    {"50 MB", [](const JSON& good) { return good.dump() + std::string(50 << 20, ' '); }},
    {"not UTF-8", [](const JSON& good) { return "{\"name\": \"\xff\xfe\xc0\", " + good.dump().substr(1); }},
};

// A stored file of one kind: a good one to damage, and the editor reading it
// back as it does: true when it said it could not use the file.
struct StoredKind {
    const char* name;
    std::function<JSON()> good;
    std::function<bool(const fs::path& file)> readBack;
};

const StoredKind kinds[] = {
    {"project", [] { return ProjectDocument().toJSON(); },
     [](const fs::path& file) {
         try {
             app::readProjectFile(file);
             return false;
         } catch (const std::exception& error) {
             EXPECT_NE(std::string(error.what()), "") << file;
             return true;
         }
     }},
    {"settings",
     [] {
         EngineProfile bike;
         bike.id = UUID::random();
         bike.name = "Kept";
         bike.idleRPM = 1500;
         bike.maxRPM = 9000;
         return JSON{
             {"importCopy", "always"}, {"exportsPerProject", false}, {"bikes", JSON::array({bike.toJSON()})}};
     },
     [](const fs::path& file) {
         app::AppSettings settings(QString::fromStdString(file.string()));
         const bool said = !settings.startNotice().isEmpty();
         EXPECT_TRUE(settings.flush());
         return said;
     }},
    {"publish library",
     [] {
         return JSON::parse(PublishLibrary{{{"Trail", {"#enduro"}}}, {}}.encoded());
     },
     [](const fs::path& file) {
         PublishLibraryFile library(file);
         library.load();
         const bool said = library.readError().has_value();
         try {
             library.save(PublishLibrary{});
         } catch (const std::runtime_error& error) {
             // What cannot even be copied aside stops the save, which says so.
             EXPECT_NE(std::string(error.what()).find(file.string()), std::string::npos) << error.what();
         }
         return said;
     }},
    {"engine reading", [] { return JSON::parse(EngineAnalysis().encoded()); },
     [](const fs::path& file) {
         const auto ride = std::make_shared<const Ride>(Ride::Fields{});
         const auto readings = app::StoredReadings::read({{UUID::random(), ride, {file}}});
         const QString notice = readings.notice();
         EXPECT_EQ(notice.isEmpty(), readings.unreadable.empty()) << file;
         EXPECT_TRUE(notice.isEmpty() || notice.contains(QString::fromStdString(file.string())))
             << notice.toStdString();
         return !notice.isEmpty();
     }},
};

// Where the damaged bytes are after the editor read them (and wrote what it
// writes): in place, or kept beside under a name of their own.
bool keptSomewhere(const fs::path& file, const std::string& bytes) {
    for (const auto& entry : fs::directory_iterator(file.parent_path()))
        if (entry.is_regular_file() && vexa::test::readFile<std::string>(entry.path()) == bytes) return true;
    return false;
}

TEST(BadFiles, EveryStoredFileIsReadWithoutACrashAndNeverLost) {
    for (const StoredKind& kind : kinds) {
        for (const DamageCase& damage : damages) {
            const std::string where = std::string(kind.name) + ", " + damage.name;
            vexa::test::TemporaryFolder folder;
            const fs::path file = folder / "stored.json";
            const std::string bytes = damage.damage(kind.good());
            vexa::test::writeFile(file, bytes);
            const bool said = kind.readBack(file);
            bool usable = true;
            try {
                const JSON parsed = parseJSON(bytes);
                usable = parsed.is_object();
            } catch (const JSONDecodeError&) {
                usable = false;
            }
            // What is no JSON object at all is always refused with a reason, and
            // what was refused is never lost.
            EXPECT_TRUE(usable || said) << where;
            EXPECT_TRUE(!said || keptSomewhere(file, bytes)) << where << ": the damaged file was lost";
        }
        // A file nobody can open (a folder in its place stops even root).
        const std::string where = std::string(kind.name) + ", cannot be opened";
        vexa::test::TemporaryFolder folder;
        fs::create_directories(folder / "stored.json" / "inside");
        EXPECT_TRUE(kind.readBack(folder / "stored.json")) << where;
        EXPECT_TRUE(fs::exists(folder / "stored.json" / "inside") ||
                    fs::exists(folder / "stored.json.unreadable" / "inside"))
            << where;
    }
}

TEST(BadFiles, APostFileThatCannotBeReadIsLeftAsItWas) {
    for (const DamageCase& damage : damages) {
        app::test::PostProject project;
        PublishPost post("Ride", PublishPlatform::youtube, PublishPost::Source::timeline());
        const std::string bytes = damage.damage(JSON::parse(post.encoded()));
        const QString folder = project.publishFolder() + QStringLiteral("/Damaged");
        QDir().mkpath(folder);
        app::test::writeAll(folder + QStringLiteral("/post.json"), QByteArray::fromStdString(bytes));
        project.model.posts().loadPosts();
        ASSERT_TRUE(QTest::qWaitFor([&] { return project.model.posts().isSettled(); }, 10000)) << damage.name;
        EXPECT_EQ(app::test::readAll(folder + QStringLiteral("/post.json")).toStdString(), bytes)
            << damage.name;
    }
}

TEST(BadFiles, AnOpenedProjectTellsOnceOfAnEngineReadingItCannotReadAndKeepsIt) {
    vexa::test::TemporaryFolder folder;
    const QString project = QString::fromStdString((folder / "Trip.json").string());
    app::AppModel model;
    vexa::test::addSampleItems(model, vexa::test::sampleMedia(), 1, 0);
    model.setProjectURL(project);
    const ProjectDocument document = model.makeDocument(false);
    document.write(project.toStdString());
    const fs::path reading = model.engineFile(*model.rides()[0])->toStdString();
    fs::create_directories(reading.parent_path());
    const std::string bytes = EngineAnalysis().encoded().substr(0, 40);
    vexa::test::writeFile(reading, bytes);

    const auto open = [&](app::AppModel& opened) {
        bool done = false;
        opened.open(document, project, [&] { done = true; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, 60000));
        vexa::app::test::drainTasks();
    };
    app::AppModel opened;
    open(opened);
    ASSERT_TRUE(opened.errorMessage());
    // The project opened: what failed is the reading.
    EXPECT_EQ(opened.errorHeading(), app::ErrorHeading::read);
    EXPECT_TRUE(opened.errorMessage()->contains(QString::fromStdString(reading.string())))
        << opened.errorMessage()->toStdString();
    EXPECT_TRUE(opened.errorMessage()->contains(QStringLiteral(".engine.json.unreadable")));
    EXPECT_FALSE(opened.rides()[0]->engine());
    // Kept aside, so a new reading takes its place without touching it.
    EXPECT_FALSE(fs::exists(reading));
    EXPECT_EQ(vexa::test::readFile<std::string>(reading.string() + ".unreadable"), bytes);

    app::AppModel again;
    open(again);
    EXPECT_FALSE(again.errorMessage()) << "said once";
}

} // namespace
