#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace vexa {

// Fills title and text templates: "{name}" tokens are replaced by field
// values, and the " · " parts of a line whose fields have nothing to show are
// left out. Values are inserted as they are and never scanned again, so a
// token inside a link label or a song title stays text.
namespace PublishTemplate {

using Values = std::map<std::string, std::string>;

// The text filled in, with blank lines tidied: none at either end and never
// two in a row. A name the values do not hold keeps its token as typed.
std::string render(std::string_view text, const Values& values);
// The same on one line: line breaks of every kind become single spaces.
std::string renderLine(std::string_view text, const Values& values);
// Names between braces that are a letter followed by letters and numbers, in
// order, repeats included; "{a{b}" yields b.
std::vector<std::string> fieldNames(std::string_view text);
// Names in the text that are no field, each once, in order of first appearance.
std::vector<std::string> unknownFields(std::string_view text);

} // namespace PublishTemplate

} // namespace vexa
