#include "platform/draw/Font.h"

#include <hb-ot.h>
#include <map>
#include <mutex>
#include <pango/pangocairo.h>
#include <pango/pangofc-font.h>

namespace vexa::draw {
namespace {

// Rendering options shared by measuring and drawing: no hinting, so text moves
// and scales smoothly between frames and sizes.
const cairo_font_options_t* fontOptions() {
    static cairo_font_options_t* options = [] {
        cairo_font_options_t* o = cairo_font_options_create();
        cairo_font_options_set_hint_metrics(o, CAIRO_HINT_METRICS_OFF);
        cairo_font_options_set_hint_style(o, CAIRO_HINT_STYLE_NONE);
        cairo_font_options_set_antialias(o, CAIRO_ANTIALIAS_GRAY);
        return o;
    }();
    return options;
}

// The cap height from the font's OS/2 table, else 70 % of the size.
double measureCapHeight(const PangoFontDescription* description, double size) {
    PangoFontMap* map = pango_cairo_font_map_new();
    PangoContext* context = pango_font_map_create_context(map);
    pango_cairo_context_set_font_options(context, fontOptions());
    double capHeight = 0.7 * size;
    if (PangoFont* font = pango_font_map_load_font(map, context, description)) {
        if (hb_font_t* hb = pango_font_get_hb_font(font)) {
            hb_position_t position = 0;
            int xScale = 0, yScale = 0;
            hb_font_get_scale(hb, &xScale, &yScale);
            if (hb_ot_metrics_get_position(hb, HB_OT_METRICS_TAG_CAP_HEIGHT, &position) && yScale > 0 &&
                position > 0)
                capHeight = static_cast<double>(position) / yScale * size;
        }
        g_object_unref(font);
    }
    g_object_unref(context);
    g_object_unref(map);
    return capHeight;
}

} // namespace

void Font::FreeDescription::operator()(PangoFontDescription* description) const {
    pango_font_description_free(description);
}

Font::Font(double size, bool bold) : size_(size), bold_(bold) {
    description_.reset(pango_font_description_from_string("Inter, DejaVu Sans"));
    pango_font_description_set_weight(description_.get(), bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_absolute_size(description_.get(), size * PANGO_SCALE);
    capHeight_ = measureCapHeight(description_.get(), size);
}

std::string fontKey(double size, bool bold) {
    const double quarters = size * 4;
    // Sizes are pixel sizes of widgets; anything outside int range is no size.
    const long long whole = quarters > -1e15 && quarters < 1e15 ? static_cast<long long>(quarters) : 0;
    return std::to_string(whole) + (bold ? "-true" : "-false");
}

std::shared_ptr<const Font> Font::get(double size, bool bold) {
    static std::mutex lock;
    static std::map<std::string, std::shared_ptr<const Font>> cache;
    const std::string key = fontKey(size, bold);
    std::lock_guard guard(lock);
    auto& font = cache[key];
    if (!font) font = std::make_shared<const Font>(size > 0 && size < 1e5 ? size : 1, bold);
    return font;
}

} // namespace vexa::draw
