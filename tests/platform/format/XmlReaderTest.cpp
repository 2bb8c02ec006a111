#include "platform/format/XmlReader.h"

#include "support/Fixtures.h"

#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using vexa::format::XmlError;
using vexa::format::XmlReader;

namespace {

// Records every event as one line of text.
struct Recorder : XmlReader::Handler {
    std::vector<std::string> events;

    void startElement(const XmlReader::Element& e) override {
        std::string line = "start " + std::string(e.name) + "|" + std::string(e.localName);
        for (const auto& a : e.attributes) {
            line += " " + std::string(a.name) + "|" + std::string(a.localName) + "=" + std::string(a.value);
        }
        events.push_back(line);
    }
    void characters(std::string_view text) override {
        if (!events.empty() && events.back().starts_with("text ")) {
            events.back() += text;
        } else {
            events.push_back("text " + std::string(text));
        }
    }
    void endElement(std::string_view name, std::string_view localName) override {
        events.push_back("end " + std::string(name) + "|" + std::string(localName));
    }
};

} // namespace

TEST(XmlReader, DeliversQualifiedAndLocalNamesAttributesAndText) {
    Recorder r;
    XmlReader::parse(R"(<a:root xmlns:a="urn:x" a:k="1" v="2"><b>x &amp; y</b></a:root>)", r);
    std::vector<std::string> expected{
        "start a:root|root xmlns:a|a=urn:x a:k|k=1 v|v=2",
        "start b|b",
        "text x & y",
        "end b|b",
        "end a:root|root",
    };
    EXPECT_EQ(r.events, expected);
}

TEST(XmlReader, AttributeLookupMatchesQualifiedName) {
    struct Probe : XmlReader::Handler {
        std::optional<std::string_view> lat, missing;
        void startElement(const XmlReader::Element& e) override {
            // Views into the parser's buffer are only valid during the call.
            lat = e.attribute("lat");
            missing = e.attribute("lon");
            EXPECT_EQ(lat, "52.5");
            EXPECT_EQ(missing, std::nullopt);
        }
    } probe;
    XmlReader::parse(R"(<p lat="52.5" x:lon="1"/>)", probe);
}

TEST(XmlReader, RejectsMalformedAndHostileDocuments) {
    const std::vector<std::string> cases{
        "",
        "not xml at all",
        "<a><b></a>",
        "<a>", // truncated
        R"(<?xml version="1.0"?><!DOCTYPE l [<!ENTITY a "aaaaaaaaaa"><!ENTITY b "&a;&a;&a;&a;&a;&a;&a;&a;">]><l>&b;</l>)",
        R"(<?xml version="1.0"?><!DOCTYPE r [<!ENTITY x SYSTEM "file:///etc/passwd">]><r>&x;</r>)",
        R"(<?xml version="1.0"?><!DOCTYPE r [<!ENTITY % p SYSTEM "http://example.invalid/x.dtd"> %p;]><r/>)",
        "<r>&undefined;</r>",
    };
    for (const auto& doc : cases) {
        Recorder r;
        EXPECT_THROW(XmlReader::parse(doc, r), XmlError) << doc;
    }
}

TEST(XmlReader, ErrorCarriesParserTextAndPosition) {
    Recorder r;
    try {
        XmlReader::parse("<a>\n<b></a>", r);
        FAIL();
    } catch (const XmlError& e) {
        EXPECT_EQ(e.description(), "mismatched tag");
        EXPECT_EQ(e.line(), 2u);
        EXPECT_EQ(std::string(e.what()), "mismatched tag (line 2, column 5)");
    }
}

TEST(XmlReader, HandlerExceptionStopsTheParse) {
    struct Thrower : XmlReader::Handler {
        int starts = 0;
        void startElement(const XmlReader::Element&) override {
            if (++starts == 2) {
                throw std::logic_error("stop here");
            }
        }
    } t;
    EXPECT_THROW(XmlReader::parse("<a><b/><c/><d/></a>", t), std::logic_error);
    EXPECT_EQ(t.starts, 2);
}

TEST(XmlReader, StreamsRealFilesAndLargeDocuments) {
    Recorder r;
    EXPECT_TRUE(XmlReader::parseFile(vexa::test::fixture("gpx/unicode_with_bom.gpx"), r));
    ASSERT_FALSE(r.events.empty());
    EXPECT_TRUE(r.events.front().starts_with("start gpx|gpx"));

    // Larger than one block, with text split across block edges.
    std::string big = "<r>";
    for (int i = 0; i < 20000; ++i) {
        big += "<p v=\"" + std::to_string(i) + "\">t</p>";
    }
    big += "</r>";
    struct Counter : XmlReader::Handler {
        int count = 0;
        void startElement(const XmlReader::Element& e) override { count += e.name == "p"; }
    } memory, file;
    XmlReader::parse(big, memory);
    EXPECT_EQ(memory.count, 20000);

    vexa::test::TemporaryFolder folder;
    std::ofstream(folder / "big.xml", std::ios::binary) << big;
    EXPECT_TRUE(XmlReader::parseFile(folder / "big.xml", file));
    EXPECT_EQ(file.count, 20000);

    std::ofstream(folder / "cut.xml", std::ios::binary) << big.substr(0, big.size() / 2);
    Counter cut;
    EXPECT_THROW(XmlReader::parseFile(folder / "cut.xml", cut), XmlError);
}

TEST(XmlReader, FileErrorsNameTheFileAndStopIsHonoured) {
    Recorder r;
    try {
        XmlReader::parseFile("/nonexistent/dir/track.gpx", r);
        FAIL();
    } catch (const XmlError&) {
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("track.gpx"), std::string::npos);
    }
    std::stop_source source;
    source.request_stop();
    EXPECT_FALSE(
        XmlReader::parseFile(vexa::test::fixture("gpx/cerknicko-jezero.gpx"), r, source.get_token()));
}
