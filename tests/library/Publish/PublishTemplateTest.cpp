/*
 * Checks how templates with {field} tokens become publishing text, on one line or several, and how
 * field names are looked up. The rendering tests fill a Values map, render a template against it
 * and compare the whole result, because the layout left behind by empty fields matters as much as
 * the inserted text.
 */
#include "Publish/PublishTemplate.h"

#include "Publish/PublishField.h"

#include <gtest/gtest.h>

namespace vexa {
namespace {

using PublishTemplate::Values;

// Every field empty but the given ones, as values() hands them over.
Values valuesWith(const Values& given) {
    // A token counts as a field only if its name is in the map, so known fields need an entry even
    // when empty: {maxLean} then vanishes while {foo} stays as typed.
    Values values;
    for (PublishField field : allPublishFields())
        values[std::string(rawValue(field))] = "";
    for (const auto& [name, text] : given)
        values[name] = text;
    return values;
}

TEST(PublishTemplate, ShortsDefaultText) {
    const Values values = valuesWith(
        {{"place", "Moab, Utah"}, {"date", "Mar 1, 2026"}, {"distance", "12.4 mi"}, {"hashtags", "#shorts"}});
    EXPECT_EQ(PublishTemplate::render(info(PublishPlatform::youtubeShorts).defaultTextTemplate, values),
              "Moab, Utah \u00B7 Mar 1, 2026\n12.4 mi\n\n#shorts");
}

TEST(PublishTemplate, PartsAndLines) {
    const Values values =
        valuesWith({{"distance", "20 km"}, {"topSpeed", "80 km/h"}, {"chapters", "0:00 A\n1:00 B"}});
    // A part between middle dots is dropped with its dot when its field is empty, so the first
    // case loses maxLean. A line left with nothing goes too, and runs of blank lines shrink to
    // one, which leaves A and B one blank line apart. Parts without a field are kept.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"{distance} \u00B7 {topSpeed} \u00B7 {maxLean}", "20 km \u00B7 80 km/h"},
        {"A\n\n{maxLean} \u00B7 {peakG}\n\nB", "A\n\nB"},
        {"plain \u00B7 text \u00B7 {", "plain \u00B7 text \u00B7 {"},
        {"{foo} and {foo}", "{foo} and {foo}"},
        {"{distance} {foo}", "20 km {foo}"},
        {"{Distance}", "{Distance}"},
        {"{ distance } {} {dis-tance}", "{ distance } {} {dis-tance}"},
        {"\r\nA\r\n\r\n\r\n\r\nB\r\n\r\n", "A\n\nB"},
        {"{chapters}", "0:00 A\n1:00 B"},
        {"{{distance}} {a{distance}", "{20 km} {a20 km"},
        {"  \t\nA  \n \nB", "A  \n\nB"},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(PublishTemplate::render(text, values), expected) << text;
    EXPECT_EQ(PublishTemplate::renderLine("{chapters} \u00B7 {distance}", values),
              "0:00 A 1:00 B \u00B7 20 km");
    // Each run of line breaks, with U+2028, U+0085 and form feed among them, becomes a single
    // space.
    EXPECT_EQ(PublishTemplate::renderLine("a\rb\u2028c\u0085\fd\n\ne", {}), "a b c d e");
}

TEST(PublishTemplate, EmptyValuesChangeNothing) {
    EXPECT_EQ(PublishTemplate::render("{distance} \u00B7 {topSpeed}", {}), "{distance} \u00B7 {topSpeed}");
}

TEST(PublishTemplate, InsertedValuesAreNeverExpandedAgain) {
    // A link label and a song title that look like tokens stay as typed, in
    // whatever order the names come.
    const Values values = valuesWith({{"links", "See {music}: https://x"}, {"music", "{links} {date}"}});
    EXPECT_EQ(PublishTemplate::render("{links}\n{music}", values), "See {music}: https://x\n{links} {date}");
    EXPECT_EQ(PublishTemplate::render("{music} \u00B7 {links}", values),
              "{links} {date} \u00B7 See {music}: https://x");
}

TEST(PublishTemplate, FieldNamesAndUnknownFields) {
    // An inner brace starts the token afresh, so {a{b} gives b, and {1x} is no name because it
    // begins with a digit.
    EXPECT_EQ(PublishTemplate::fieldNames("{a{b} {{date}} {x1} {1x} {é2}"),
              (std::vector<std::string>{"b", "date", "x1", "é2"}));
    // Each unknown name is listed once, in order of first appearance.
    EXPECT_EQ(PublishTemplate::unknownFields("{foo} {distance} {foo} {Distance} { x }"),
              (std::vector<std::string>{"foo", "Distance"}));
}

TEST(PublishField, VocabularyAndGroups) {
    EXPECT_EQ(allPublishFields().size(), 32u);
    EXPECT_EQ(token(PublishField::placeName), "{placeName}");
    EXPECT_EQ(title(PublishField::place), "Place, with state");
    EXPECT_EQ(title(PublishField::chapters), "Chapters (YouTube)");
    EXPECT_EQ(group(PublishField::peakG), PublishFieldGroup::rider);
    EXPECT_EQ(rawValue(PublishFieldGroup::rider), "Rider and bike");
    EXPECT_EQ(publishFieldGroup("Lists"), PublishFieldGroup::lists);
    EXPECT_FALSE(publishField("Distance"));
    EXPECT_EQ(publishField("hashtags"), PublishField::hashtags);
}

} // namespace
} // namespace vexa
