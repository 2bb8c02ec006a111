#include "platform/draw/TextSystem.h"

#include <pango/pangocairo.h>

namespace vexa::draw {

std::unique_lock<std::mutex> lockText() {
    // Never destroyed: pool threads may still draw while statics are torn down at exit.
    static auto* lock = new std::mutex;
    return std::unique_lock(*lock);
}

PangoContext* textContext() {
    static PangoContext* const context = [] {
        PangoFontMap* map = pango_cairo_font_map_new();
        PangoContext* made = pango_font_map_create_context(map);
        g_object_unref(map); // the context holds it
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
        cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
        pango_cairo_context_set_font_options(made, options);
        cairo_font_options_destroy(options);
        return made;
    }();
    return context;
}

} // namespace vexa::draw
