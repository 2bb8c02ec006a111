#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <span>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <string_view>

namespace vexa::format {

// A document that is not well-formed XML, or one that declares entities.
// what() is the parser's own description followed by the position.
class XmlError : public std::runtime_error {
  public:
    XmlError(std::string description, unsigned long line, unsigned long column);

    const std::string& description() const noexcept { return description_; }
    unsigned long line() const noexcept { return line_; }
    unsigned long column() const noexcept { return column_; }

  private:
    std::string description_;
    unsigned long line_;
    unsigned long column_;
};

// Event parser over expat. Names come as written (qualified, no namespace
// processing) together with their local part, the prefix stripped, so a reader
// can match either way. Entity declarations stop the parse with an XmlError and
// external entities are never loaded, which keeps expansion attacks out.
class XmlReader {
  public:
    struct Attribute {
        std::string_view name;
        std::string_view localName;
        std::string_view value;
    };

    struct Element {
        std::string_view name;
        std::string_view localName;
        std::span<const Attribute> attributes;

        // The value of the attribute whose qualified name is exactly `attributeName`.
        std::optional<std::string_view> attribute(std::string_view attributeName) const;
    };

    // Receives the events of one parse in document order. Character data may
    // arrive in several pieces. An exception thrown here stops the parse and
    // comes out of parse() as it was thrown.
    class Handler {
      public:
        virtual ~Handler() = default;
        virtual void startElement(const Element& element) { (void)element; }
        virtual void characters(std::string_view text) { (void)text; }
        virtual void endElement(std::string_view name, std::string_view localName) {
            (void)name;
            (void)localName;
        }
    };

    static void parse(std::string_view document, Handler& handler);

    // Streams the file in blocks, so memory stays bounded whatever its size.
    // Throws std::runtime_error naming the file when it cannot be read and
    // XmlError on malformed content; returns false when `stop` ended it early.
    static bool parseFile(const std::filesystem::path& file, Handler& handler, std::stop_token stop = {});

    static std::string_view localName(std::string_view qualifiedName);
};

} // namespace vexa::format
