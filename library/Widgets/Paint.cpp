/*
 * Supplies the y-up canvases that widgets are drawn on, the panel shape behind them, and text that
 * is cut to a width and centred. A painter gets a canvas from context(), draws on it and ends with
 * finish().
 */
#include "Widgets/Paint.h"

#include "platform/format/UnicodeText.h"

#include <vector>

namespace vexa {

std::optional<draw::Canvas> Paint::context(double width, double height) {
    return draw::Canvas::make(width, height, draw::Canvas::Origin::bottomLeft);
}

// A failed copy becomes an absent canvas, so both overloads report failure alike.
std::optional<draw::Canvas> Paint::context(const image::Image& face) {
    try {
        return draw::Canvas::over(face, draw::Canvas::Origin::bottomLeft);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Takes the bitmap out of the canvas, so it must be the last step.
Picture Paint::finish(draw::Canvas& canvas) {
    return std::make_shared<const image::Image>(canvas.takeImage());
}

void Paint::panelRect(draw::Canvas& canvas, const image::Rect& rect, double radius) {
    canvas.fill(draw::Path::roundedRect(rect, radius), panel);
    // A stroke straddles its path, so moving the path in by half a pixel puts the one-pixel line
    // inside the edge: from 0 to 1 instead of −0.5 to 0.5.
    const image::Rect inset{rect.x + 0.5, rect.y + 0.5, rect.width - 1, rect.height - 1};
    canvas.stroke(draw::Path::roundedRect(inset, radius), hairline, 1);
}

std::shared_ptr<const draw::Font> TextKit::font(double size, bool bold) {
    return draw::Font::get(size, bold);
}

draw::TextLine TextKit::line(std::string_view text, double size, bool bold, double kern) {
    return draw::TextLine(text, font(size, bold), kern);
}

std::string TextKit::fitted(std::string_view head, std::string_view tail, double width, double size,
                            bool bold, double kern) {
    const auto fits = [&](const std::string& text) { return line(text, size, bold, kern).width() <= width; };
    const std::string whole = std::string(head) + std::string(tail);
    if (fits(whole)) return whole;
    const std::vector<std::string_view> characters = format::graphemes(head);
    // The byte count is the distance from the start of `head` to the end of the last kept
    // character, which relies on the views pointing into `head`.
    const auto shortened = [&](size_t count) {
        const std::string_view last = count == 0 ? head.substr(0, 0) : characters[count - 1];
        const auto bytes = static_cast<size_t>(last.data() + last.size() - head.data());
        return std::string(format::trimWhiteSpace(head.substr(0, bytes))) + "\u2026" + std::string(tail);
    };
    // The most characters that fit, by halves: a line costs a layout each time.
    size_t low = 0, high = characters.size();
    // `low` is a count that fits, or an untried 0; `high` is taken not to fit. With 8 characters
    // of which 5 fit, it tries 4, 6 and 5. If none fit, "…" and the tail are returned even when
    // wider than `width`.
    while (high - low > 1) {
        const size_t middle = low + (high - low) / 2;
        (fits(shortened(middle)) ? low : high) = middle;
    }
    return shortened(low);
}

void TextKit::centred(draw::Canvas& canvas, const draw::TextLine& line, double x, double baseline,
                      image::Color color) {
    canvas.drawText(line, {x - line.width() / 2, baseline}, color);
}

// Centres on the capitals and ignores descenders: centre 50 with a cap height of 20 puts the
// baseline at 40.
void TextKit::centredAt(draw::Canvas& canvas, const draw::TextLine& line, image::Point centre,
                        image::Color color) {
    centred(canvas, line, centre.x, centre.y - line.font().capHeight() / 2, color);
}

} // namespace vexa
