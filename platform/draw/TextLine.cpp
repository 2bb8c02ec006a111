/*
 * Shapes a line of text into a Pango layout once, keeps its width and baseline in pixels, and
 * later draws that same layout. Construction, drawing and release each take the text lock, because
 * they all touch shared Pango state.
 */
#include "platform/draw/TextLine.h"

#include "platform/draw/TextSystem.h"

#include <pango/pangocairo.h>
#include <string>
#include <utility>

namespace vexa::draw {

TextLine::TextLine(std::string_view text, std::shared_ptr<const Font> font, double kern)
    : font_(std::move(font)) {
    const auto lock = lockText();
    layout_ = pango_layout_new(textContext());
    pango_layout_set_single_paragraph_mode(layout_, TRUE);
    pango_layout_set_font_description(layout_, font_->description());
    PangoAttrList* attributes = pango_attr_list_new();
    pango_attr_list_insert(attributes, pango_attr_font_features_new("tnum=1"));
    // Letter spacing is in Pango units, 1024 to the pixel, so a kern of 0.5 becomes 512.
    if (kern != 0)
        pango_attr_list_insert(attributes,
                               pango_attr_letter_spacing_new(static_cast<int>(kern * PANGO_SCALE)));
    pango_layout_set_attributes(layout_, attributes);
    pango_attr_list_unref(attributes);
    pango_layout_set_text(layout_, text.data(), static_cast<int>(text.size()));
    PangoRectangle logical;
    pango_layout_get_extents(layout_, nullptr, &logical);
    width_ = static_cast<double>(logical.width) / PANGO_SCALE;
    baseline_ = static_cast<double>(pango_layout_get_baseline(layout_)) / PANGO_SCALE;
}

// The null layout left behind tells the destructor of the moved-from line that it has nothing to
// release.
TextLine::TextLine(TextLine&& other) noexcept
    : font_(std::move(other.font_)), layout_(std::exchange(other.layout_, nullptr)), width_(other.width_),
      baseline_(other.baseline_) {}

TextLine& TextLine::operator=(TextLine&& other) noexcept {
    // Swapping hands the old layout to the other line, whose destructor releases it under the text
    // lock.
    std::swap(font_, other.font_);
    std::swap(layout_, other.layout_);
    width_ = other.width_;
    baseline_ = other.baseline_;
    return *this;
}

TextLine::~TextLine() {
    if (!layout_) return;
    const auto lock = lockText();
    g_object_unref(layout_);
}

void TextLine::show(cairo_t* cairo) const {
    double x = 0, y = 0;
    cairo_get_current_point(cairo, &x, &y);
    // Pango places a layout by its top left corner, so the point is raised by the baseline: a
    // baseline 15 px down, wanted at y = 100, puts the top at 85.
    cairo_move_to(cairo, x, y - baseline_);
    const auto lock = lockText();
    pango_cairo_show_layout(cairo, layout_);
}

} // namespace vexa::draw
