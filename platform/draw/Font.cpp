/*
 * Keeps one shared font object per cache key and measures its cap height once, while it is built.
 * Font::get holds the cache lock as it builds a missing entry, and the constructor takes the text
 * lock inside measureCapHeight, so the order is cache lock first, text lock second.
 */
#include "platform/draw/Font.h"

#include "platform/draw/TextSystem.h"

#include <hb-ot.h>
#include <map>
#include <mutex>
#include <pango/pangocairo.h>
#include <pango/pangofc-font.h>

namespace vexa::draw {
namespace {

// The cap height from the font's OS/2 table, else 70 % of the size.
double measureCapHeight(const PangoFontDescription* description, double size) {
    // Held until the return, so loading, measuring and releasing the font all happen under it, as
    // textContext requires.
    const auto lock = lockText();
    PangoContext* context = textContext();
    double capHeight = 0.7 * size;
    if (PangoFont* font =
            pango_font_map_load_font(pango_context_get_font_map(context), context, description)) {
        if (hb_font_t* hb = pango_font_get_hb_font(font)) {
            hb_position_t position = 0;
            int xScale = 0, yScale = 0;
            hb_font_get_scale(hb, &xScale, &yScale);
            // The position is in the font's own scale, so dividing by yScale gives a fraction of
            // the size: 14336 of 20480 at 20 px is 0.7 × 20 = 14 px.
            if (hb_ot_metrics_get_position(hb, HB_OT_METRICS_TAG_CAP_HEIGHT, &position) && yScale > 0 &&
                position > 0)
                capHeight = static_cast<double>(position) / yScale * size;
        }
        g_object_unref(font);
    }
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
    // Truncated quarter pixels: 24.3 gives 97.2 and so the key 97, the same as 24.25. NaN fails
    // both comparisons below and becomes 0.
    const double quarters = size * 4;
    // Sizes are pixel sizes of widgets; anything outside int range is no size.
    const long long whole = quarters > -1e15 && quarters < 1e15 ? static_cast<long long>(quarters) : 0;
    return std::to_string(whole) + (bold ? "-true" : "-false");
}

std::shared_ptr<const Font> Font::get(double size, bool bold) {
    // Never destroyed: pool tasks may still draw while static destructors run.
    static auto* lock = new std::mutex;
    static auto* cache = new std::map<std::string, std::shared_ptr<const Font>>;
    const std::string key = fontKey(size, bold);
    std::lock_guard guard(*lock);
    // A new key inserts a null pointer, filled under the same lock, so two threads cannot build
    // one entry twice.
    auto& font = (*cache)[key];
    if (!font) font = std::make_shared<const Font>(size > 0 && size < 1e5 ? size : 1, bold);
    return font;
}

} // namespace vexa::draw
