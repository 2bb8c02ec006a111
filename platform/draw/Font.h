#pragma once

#include <memory>
#include <string>

typedef struct _PangoFontDescription PangoFontDescription;

namespace vexa::draw {

// A sans-serif face at one pixel size with tabular figures, so changing digits
// keep their width. Inter when installed, else whatever fontconfig offers
// (DejaVu Sans). Immutable and shared between threads.
class Font {
  public:
    // The cached font of a size and weight. Sizes whose quarter-pixel
    // truncations are equal share one entry, made for the first request.
    static std::shared_ptr<const Font> get(double size, bool bold);

    double size() const { return size_; }
    bool bold() const { return bold_; }
    // Height of capital letters above the baseline, in pixels.
    double capHeight() const { return capHeight_; }
    const PangoFontDescription* description() const { return description_.get(); }

    Font(double size, bool bold);

  private:
    struct FreeDescription {
        void operator()(PangoFontDescription* description) const;
    };
    double size_;
    bool bold_;
    double capHeight_ = 0;
    std::unique_ptr<PangoFontDescription, FreeDescription> description_;
};

// The cache key of a size and weight: "96-true" for 24 px bold.
std::string fontKey(double size, bool bold);

} // namespace vexa::draw
