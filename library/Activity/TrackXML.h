#pragma once

#include "Activity/Activity.h"
#include "platform/format/XmlReader.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vexa {

// Reader of GPX and TCX activities: one sample per track point with its time,
// position and the channels the point carries, plus laps, name, device and
// sport. Element names compare by their lower-cased last piece after any
// prefix, so gpxtpx:hr, HR and ns3:hr all read as "hr".
namespace TrackXML {

// Receives the events of one parse.
class Delegate : public format::XmlReader::Handler {
  public:
    std::vector<Activity::Sample> samples;
    std::vector<Date> laps;
    std::optional<std::string> name;
    std::optional<std::string> device;
    std::optional<std::string> sport;

    void startElement(const format::XmlReader::Element& element) override;
    void characters(std::string_view data) override;
    void endElement(std::string_view qualifiedName, std::string_view localName) override;

  private:
    void openPoint(double lat, double lon);
    void setChannel(ActivityMetric metric, std::string_view value);
    void endInPoint(std::string_view local, std::string_view value, std::string_view parent);
    void endOutsidePoint(std::string_view local, std::string_view value, std::string_view parent);

    std::optional<Activity::Sample> point;
    std::optional<Date> pointDate;
    std::vector<std::string> path;
    std::string text;
};

// The element name compared by the reader: the last non-empty piece between
// colons, lower-cased.
std::string localName(std::string_view qualifiedName);

// The activity of a whole GPX or TCX document; `name` is used when the file
// names none. Nothing when it holds no timed points. Throws
// VexaError::invalidFile (no file) "XML parse error: ..." on malformed XML.
std::optional<Activity> decode(std::string_view bytes, std::string name);

} // namespace TrackXML

} // namespace vexa
