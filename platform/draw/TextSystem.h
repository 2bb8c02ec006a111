#pragma once

#include <mutex>

typedef struct _PangoContext PangoContext;

namespace vexa::draw {

// Pango, the fontconfig configuration and the FreeType faces under them are
// shared by every font of the process and are not safe to use from two
// threads at once (font maps lazily fill caches that all maps share). Text is
// therefore measured, shaped, drawn and released by one thread at a time,
// under this lock; everything else about drawing runs in parallel.
std::unique_lock<std::mutex> lockText();

// The one Pango context all text is shaped in: a cairo font map with our
// rendering options (no hinting, so text moves and scales smoothly). Only
// with the text lock held. Made on first use and kept for the life of the
// process, like the worker pool whose tasks draw with it.
PangoContext* textContext();

} // namespace vexa::draw
