#include "Core/KnownKeys.h"

#include "Core/CountCap.h"

#include <cstdint>
#include <gtest/gtest.h>

using namespace vexa;

namespace {

// A record of two known keys, one left out at its default, and a list of
// named entries of one known key each.
struct Entry {
    std::string id;
    double size = 0;
    bool operator==(const Entry&) const = default;
};
struct Record {
    std::string title;
    double zoom = 1; // left out at 1
    std::vector<Entry> entries;
    bool operator==(const Record&) const = default;
};

Record readRecord(const JSON& json) {
    const JSONObjectReader reader(json, "");
    Record record;
    record.title = reader.required("title", readString);
    reader.replace("zoom", record.zoom, readNumber);
    reader.replace("entries", record.entries, listReader([](const JSON& value, const std::string& path) {
                       const JSONObjectReader entry(value, path);
                       return Entry{entry.required("id", readString), entry.required("size", readNumber)};
                   }));
    return record;
}

JSON recordJSON(const Record& record) {
    JSON json = {{"title", record.title}};
    if (record.zoom != 1) json["zoom"] = record.zoom;
    json["entries"] = writeList(record.entries, [](const Entry& entry) {
        return JSON{{"id", entry.id}, {"size", entry.size}};
    });
    return json;
}

std::optional<JSON> rewritten(const std::string& present, const Record& record) {
    return rewrite(std::optional(present), record, recordJSON(record), readRecord);
}

} // namespace

TEST(KnownKeys, AFileThatReadsAsTheRecordIsNotWrittenHoweverItIsLaidOut) {
    const Record record{"Ride", 1, {{"a", 2}}};
    // Reordered, indented otherwise, 2.0 for 2, the default spelled out.
    const std::string other = "{\n    \"entries\": [ { \"size\": 2.0, \"id\": \"a\" } ],\n"
                              "    \"zoom\": 1,\n    \"title\": \"Ride\"\n}";
    EXPECT_FALSE(rewritten(other, record));
    EXPECT_FALSE(rewritten(
        R"({"riderNote": 1, "title": "Ride", "entries": [{"id": "a", "size": 2, "x": 0}]})", record));
    Record changed = record;
    changed.title = "Changed";
    EXPECT_TRUE(rewritten(other, changed));
    // No file, or one that does not read: the record as it is.
    EXPECT_EQ(rewrite(std::optional<std::string>(), record, recordJSON(record), readRecord),
              recordJSON(record));
    EXPECT_EQ(rewritten("{\"title\": 3}", changed), recordJSON(changed));
}

TEST(KnownKeys, KeysTheReaderDoesNotKnowStayAtEveryDepthAndKnownOnesLeftOutStayOut) {
    const std::string present = R"({"title": "Ride", "zoom": 2, "riderNote": {"kept": [1, 2]},
        "entries": [{"id": "a", "size": 1, "colour": "red"}, {"id": "b", "size": 2, "colour": "blue"},
                    {"id": "c", "size": 3, "colour": "green"}]})";
    // Zoom back to its default, entries reordered, one edited, one gone, one new.
    const Record edited{"Changed", 1, {{"b", 5}, {"a", 1}, {"d", 4}}};
    const std::optional<JSON> json = rewritten(present, edited);
    ASSERT_TRUE(json);
    EXPECT_EQ((*json)["riderNote"], JSON::parse(R"({"kept": [1, 2]})"));
    EXPECT_FALSE(json->contains("zoom"));
    EXPECT_EQ((*json)["title"], "Changed");
    const JSON& entries = (*json)["entries"];
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0], JSON::parse(R"({"id": "b", "size": 5.0, "colour": "blue"})"));
    EXPECT_EQ(entries[1], JSON::parse(R"({"id": "a", "size": 1.0, "colour": "red"})"));
    EXPECT_EQ(entries[2], JSON::parse(R"({"id": "d", "size": 4.0})"));
}

TEST(KnownKeys, EntriesWithoutANameKeepTheirKeysOnlyWhileTheirValuesStay) {
    const JSON stored = JSON::parse(R"([{"at": 1, "note": "one"}, {"at": 2, "note": "two"}])");
    const auto read = [](const JSON& list) {
        for (const JSON& element : list)
            JSONObjectReader(element, "").find("at");
    };
    // Moved: found by its values; changed: nothing to go by.
    const JSON written = JSON::parse(R"([{"at": 2}, {"at": 3}])");
    EXPECT_EQ(keepingUnknown(stored, written, read), JSON::parse(R"([{"at": 2, "note": "two"}, {"at": 3}])"));
}

TEST(KnownKeys, AMemberTheRiderRemovedFromAMapReadWholeStaysOut) {
    const JSON stored = JSON::parse(R"({"titles": {"1": "Start", "2": "Pass"}})");
    const auto read = [](const JSON& json) {
        const JSON& titles = *JSONObjectReader(json, "").find("titles");
        const JSONObjectReader map(titles, "titles");
        for (const auto& member : readMembers(titles, map.path(), 10))
            readString(member->second, map.pathOf(member->first));
    };
    const JSON written = JSON::parse(R"({"titles": {"1": "Start"}})");
    EXPECT_EQ(keepingUnknown(stored, written, read), written);
}

// What is let go of a stored file before the record is written: all that
// holds nothing unknown, yet what finds each entry stays, so the keys kept
// are the keys the whole file would keep.
TEST(KnownKeys, WhatHoldsNothingUnknownIsLetGoAndWhatFindsAnEntryStays) {
    const auto readEntries = [](const JSON& json) {
        const JSONObjectReader reader(json, "");
        reader.find("title");
        for (const JSON& element : *reader.find("entries")) {
            const JSONObjectReader entry(element, "");
            entry.find("id");
            entry.find("at");
            entry.find("size");
        }
    };
    struct Case {
        const char* stored;
        const char* left; // null: nothing unknown is left
        const char* written;
    };
    const std::vector<Case> cases = {
        {R"({"title": "Ride", "entries": [{"id": "a", "size": 1}, {"id": "b", "size": 2}]})", nullptr,
         R"({"title": "Ride", "entries": [{"id": "b", "size": 2}]})"},
        // Named: only the name stays beside the unknown key.
        {R"({"title": "Ride", "entries": [{"id": "a", "size": 1}, {"id": "b", "size": 2, "colour": "blue"}]})",
         R"({"entries": [null, {"id": "b", "colour": "blue"}]})",
         R"({"title": "Changed", "entries": [{"id": "b", "size": 3}, {"id": "a", "size": 1}]})"},
        // Found by all it holds: it stays whole.
        {R"({"title": "Ride", "entries": [{"at": 1, "note": "one"}, {"at": 2}], "riderNote": [1, 2]})",
         R"({"entries": [{"at": 1, "note": "one"}, null], "riderNote": [1, 2]})",
         R"({"title": "Ride", "entries": [{"at": 2}, {"at": 1}]})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        const JSON whole = JSON::parse(c.stored);
        JSON stored = whole;
        const KnownKeys keys;
        readEntries(stored);
        const JSON written = JSON::parse(c.written);
        const JSON fromWhole = keepingUnknown(whole, written, readEntries);
        EXPECT_EQ(leaveOnlyUnknown(stored, keys), c.left != nullptr);
        if (!c.left) continue;
        EXPECT_EQ(stored, JSON::parse(c.left));
        EXPECT_EQ(keepingUnknown(stored, keys, written), fromWhole);
    }
}

// Objects asked the same keys share what they know; one asked a key more
// knows it alone, in whatever order the keys were asked.
TEST(KnownKeys, EachObjectKnowsOnlyTheKeysItWasAskedForWhateverOthersWereAsked) {
    const JSON stored = JSON::parse(R"([{"id": 1, "a": 1, "b": 1, "c": 1}, {"id": 2, "a": 2, "b": 2, "c": 2},
        {"id": 3, "a": 3, "b": 3, "c": 3}, {"id": 4, "a": 4, "b": 4, "c": 4}])");
    const std::vector<std::vector<std::string>> asked = {{"a"}, {"a", "b"}, {"b", "a"}, {"a"}};
    const auto read = [&](const JSON& list) {
        for (size_t i = 0; i < list.size(); ++i) {
            const JSONObjectReader entry(list[i], "");
            entry.find("id");
            for (const std::string& key : asked[i])
                entry.find(key);
        }
    };
    const JSON written = JSON::parse(R"([{"id": 1}, {"id": 2}, {"id": 3}, {"id": 4}])");
    EXPECT_EQ(keepingUnknown(stored, written, read),
              JSON::parse(R"([{"id": 1, "b": 1, "c": 1}, {"id": 2, "c": 2}, {"id": 3, "c": 3},
                              {"id": 4, "b": 4, "c": 4}])"));
}

// Each entry of the stored file's lists is let go of as soon as it was read,
// not once the whole file was, yet the keys put back are the ones the whole
// file gives: of named entries, of entries found by all they hold, of lists
// inside entries, and none of entries past the most read.
TEST(KnownKeys, EntriesLetGoOfOnceReadKeepTheKeysTheWholeFileKeeps) {
    const JSON whole = JSON::parse(R"({"title": "Ride", "riderNote": [{"id": "x", "size": 9}],
        "entries": [{"id": "a", "size": 1}, {"id": "b", "size": 2, "colour": "blue"},
                    {"at": 3, "note": "three"}, {"at": 4},
                    {"id": "c", "size": 3, "parts": [{"at": 1, "note": "one"}, {"at": 2}]},
                    {"id": "d", "size": 4, "colour": "red"}],
        "marks": [5, 6]})");
    bool letGoWhileRead = false;
    const auto read = [&](const JSON& json) {
        const JSONObjectReader reader(json, "");
        reader.find("title");
        const JSON& entries = *reader.find("entries");
        readList(
            entries, "entries",
            [](const JSON& value, const std::string& path) {
                const JSONObjectReader entry(value, path);
                entry.find("id");
                entry.find("at");
                entry.find("size");
                if (const JSON* parts = entry.find("parts"))
                    readList(*parts, entry.pathOf("parts"), [](const JSON& part, const std::string& at) {
                        return JSONObjectReader(part, at).find("at") != nullptr;
                    });
                return 0;
            },
            5);
        letGoWhileRead = entries[0].is_null();
        readList(*reader.find("marks"), "marks", readInteger);
    };
    const JSON written = JSON::parse(R"({"title": "Changed", "marks": [6],
        "entries": [{"id": "b", "size": 5}, {"at": 3}, {"at": 4}, {"id": "a", "size": 1},
                    {"id": "c", "size": 3, "parts": [{"at": 2}, {"at": 1}]}, {"id": "d", "size": 4}]})");
    const JSON fromWhole = keepingUnknown(whole, written, read);
    EXPECT_FALSE(letGoWhileRead);
    EXPECT_EQ(fromWhole["entries"][0]["colour"], "blue");
    EXPECT_EQ(fromWhole["entries"][4]["parts"][1]["note"], "one");

    JSON stored = whole;
    KnownKeys keys;
    keys.emptyEntriesOnceRead(stored);
    read(stored);
    EXPECT_TRUE(letGoWhileRead) << "the first entry was held until the whole file was read";
    ASSERT_TRUE(leaveOnlyUnknown(stored, keys));
    EXPECT_EQ(keepingUnknown(stored, keys, written), fromWhole);
}
