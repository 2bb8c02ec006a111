/*
 * Feeds XML to expat in blocks and passes elements and text on to a Handler. Both parse functions
 * create a Session, which registers static callbacks that find it again through expat's user data.
 * An exception thrown in a callback is stored and the parser stopped; check, called after each
 * block, throws it again once expat's frames are gone. Documents that declare entities are
 * refused.
 */
#include "platform/format/XmlReader.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <expat.h>
#include <fstream>
#include <memory>
#include <vector>

namespace vexa::format {

namespace {

constexpr int blockSize = 1 << 16;

struct ParserDeleter {
    void operator()(XML_Parser parser) const { XML_ParserFree(parser); }
};

// One parse: owns the expat parser and carries what the C callbacks need.
class Session {
  public:
    explicit Session(XmlReader::Handler& handler) : handler_(handler), parser_(XML_ParserCreate(nullptr)) {
        if (!parser_) {
            throw std::bad_alloc();
        }
        XML_Parser p = parser_.get();
        // expat keeps this address for the callbacks, so a Session must stay where it was built.
        XML_SetUserData(p, this);
        XML_SetParamEntityParsing(p, XML_PARAM_ENTITY_PARSING_NEVER);
        // Any entity declaration ends the parse with an error, so a document cannot define
        // entities that expand into more text. Built-in ones such as &amp; need no declaration and
        // still work.
        XML_SetEntityDeclHandler(p, &Session::onEntityDecl);
        XML_SetElementHandler(p, &Session::onStart, &Session::onEnd);
        XML_SetCharacterDataHandler(p, &Session::onCharacters);
    }

    XML_Parser parser() const { return parser_.get(); }

    // Turns a failed or stopped XML_Parse* result into the right exception.
    void check(XML_Status status) {
        // Must be tested before the status: stopping the parser also makes expat report an error,
        // which would hide the handler's own exception.
        if (failure_) {
            std::rethrow_exception(failure_);
        }
        if (status == XML_STATUS_ERROR) {
            XML_Parser p = parser_.get();
            const char* text = XML_ErrorString(XML_GetErrorCode(p));
            throw XmlError(text ? text : "unknown", XML_GetCurrentLineNumber(p),
                           XML_GetCurrentColumnNumber(p));
        }
    }

  private:
    static Session& self(void* data) { return *static_cast<Session*>(data); }

    // Exceptions must not unwind through expat's C frames: keep and stop.
    template <typename F> void guarded(F&& body) {
        // expat may still make a few callbacks after it is told to stop; they must neither reach
        // the handler nor replace the first exception.
        if (failure_) {
            return;
        }
        try {
            body();
        } catch (...) {
            failure_ = std::current_exception();
            XML_StopParser(parser_.get(), XML_FALSE);
        }
    }

    static void XMLCALL onEntityDecl(void* data, const XML_Char*, int, const XML_Char*, int, const XML_Char*,
                                     const XML_Char*, const XML_Char*, const XML_Char*) {
        Session& s = self(data);
        XML_Parser p = s.parser_.get();
        // Thrown inside guarded, so the error takes the same way out through check as one from a
        // handler.
        s.guarded([&] {
            throw XmlError("entity declarations are not allowed", XML_GetCurrentLineNumber(p),
                           XML_GetCurrentColumnNumber(p));
        });
    }

    static void XMLCALL onStart(void* data, const XML_Char* name, const XML_Char** attributes) {
        Session& s = self(data);
        s.guarded([&] {
            // The vector is reused from element to element to save allocations. Its views point
            // into expat's memory, so a handler that needs a name or value after startElement
            // returns must copy it.
            s.attributes_.clear();
            // expat passes names and values in turn, ended by a null pointer.
            for (const XML_Char** a = attributes; a[0] && a[1]; a += 2) {
                std::string_view attributeName(a[0]);
                s.attributes_.push_back(
                    {attributeName, XmlReader::localName(attributeName), std::string_view(a[1])});
            }
            std::string_view elementName(name);
            s.handler_.startElement({elementName, XmlReader::localName(elementName), s.attributes_});
        });
    }

    static void XMLCALL onEnd(void* data, const XML_Char* name) {
        Session& s = self(data);
        s.guarded([&] {
            std::string_view elementName(name);
            s.handler_.endElement(elementName, XmlReader::localName(elementName));
        });
    }

    // expat may split one run of text over several calls, for example at a block's end or a line
    // break, so a handler has to join the pieces. The text is not null-terminated; length alone
    // bounds it.
    static void XMLCALL onCharacters(void* data, const XML_Char* text, int length) {
        Session& s = self(data);
        s.guarded([&] { s.handler_.characters(std::string_view(text, static_cast<std::size_t>(length))); });
    }

    XmlReader::Handler& handler_;
    std::unique_ptr<XML_ParserStruct, ParserDeleter> parser_;
    std::vector<XmlReader::Attribute> attributes_;
    std::exception_ptr failure_;
};

std::string positionText(unsigned long line, unsigned long column) {
    return " (line " + std::to_string(line) + ", column " + std::to_string(column) + ")";
}

} // namespace

// The base class is initialised first and copies the description for what(), with the position
// added; only then is the bare description moved into its field.
XmlError::XmlError(std::string description, unsigned long line, unsigned long column)
    : std::runtime_error(description + positionText(line, column)), description_(std::move(description)),
      line_(line), column_(column) {}

std::optional<std::string_view> XmlReader::Element::attribute(std::string_view attributeName) const {
    // Compares the qualified name, prefix included: "xlink:href" is not found by "href".
    for (const Attribute& a : attributes) {
        if (a.name == attributeName) {
            return a.value;
        }
    }
    return std::nullopt;
}

std::string_view XmlReader::localName(std::string_view qualifiedName) {
    // "gpx:trk" gives "trk"; a name without a colon is returned whole.
    auto colon = qualifiedName.rfind(':');
    return colon == std::string_view::npos ? qualifiedName : qualifiedName.substr(colon + 1);
}

void XmlReader::parse(std::string_view document, Handler& handler) {
    Session session(handler);
    // expat takes an int length: feed large documents in blocks.
    for (;;) {
        // 70000 bytes go in as 65536 and then 4464, the second marked last. An empty document
        // still makes one call with 0 bytes, so expat can report that no element was found.
        std::size_t n = std::min<std::size_t>(document.size(), blockSize);
        bool last = n == document.size();
        session.check(XML_Parse(session.parser(), document.data(), static_cast<int>(n), last));
        document.remove_prefix(n);
        if (last) {
            return;
        }
    }
}

bool XmlReader::parseFile(const std::filesystem::path& file, Handler& handler, std::stop_token stop) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot open " + file.string() + ": " + std::strerror(errno));
    }
    Session session(handler);
    while (true) {
        // Looked at once per block, so a stop takes effect between blocks; the handler may by then
        // have seen part of the document.
        if (stop.stop_requested()) {
            return false;
        }
        // Reading straight into expat's own buffer saves a copy. The buffer has to be asked for
        // again before each block.
        void* buffer = XML_GetBuffer(session.parser(), blockSize);
        if (!buffer) {
            throw std::bad_alloc();
        }
        in.read(static_cast<char*>(buffer), blockSize);
        if (in.bad()) {
            throw std::runtime_error("cannot read " + file.string());
        }
        auto n = static_cast<int>(in.gcount());
        // End of file shows only when a read comes up short. A file of exactly 65536 bytes
        // therefore takes a second round with n = 0, which still tells expat that the document is
        // complete.
        bool last = in.eof();
        session.check(XML_ParseBuffer(session.parser(), n, last));
        if (last) {
            return true;
        }
    }
}

} // namespace vexa::format
