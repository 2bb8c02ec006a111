#include "Widgets/Paint.h"

namespace vexa {

std::optional<draw::Canvas> Paint::context(double width, double height) {
    return draw::Canvas::make(width, height, draw::Canvas::Origin::bottomLeft);
}

std::optional<draw::Canvas> Paint::context(const image::Image& face) {
    try {
        return draw::Canvas::over(face, draw::Canvas::Origin::bottomLeft);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

Picture Paint::finish(draw::Canvas& canvas) {
    return std::make_shared<const image::Image>(canvas.takeImage());
}

void Paint::panelRect(draw::Canvas& canvas, const image::Rect& rect, double radius) {
    canvas.fill(draw::Path::roundedRect(rect, radius), panel);
    const image::Rect inset{rect.x + 0.5, rect.y + 0.5, rect.width - 1, rect.height - 1};
    canvas.stroke(draw::Path::roundedRect(inset, radius), hairline, 1);
}

std::shared_ptr<const draw::Font> TextKit::font(double size, bool bold) {
    return draw::Font::get(size, bold);
}

draw::TextLine TextKit::line(std::string_view text, double size, bool bold, double kern) {
    return draw::TextLine(text, font(size, bold), kern);
}

void TextKit::centred(draw::Canvas& canvas, const draw::TextLine& line, double x, double baseline,
                      image::Color color) {
    canvas.drawText(line, {x - line.width() / 2, baseline}, color);
}

void TextKit::centredAt(draw::Canvas& canvas, const draw::TextLine& line, image::Point centre,
                        image::Color color) {
    centred(canvas, line, centre.x, centre.y - line.font().capHeight() / 2, color);
}

} // namespace vexa
