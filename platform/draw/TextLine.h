#pragma once

#include "platform/draw/Font.h"

#include <memory>
#include <string_view>

typedef struct _PangoLayout PangoLayout;
typedef struct _cairo cairo_t;

namespace vexa::draw {

// One line of text shaped in one font, with optional extra spacing between
// letters (`kern`, pixels). Measured once; drawn in any colour.
class TextLine {
  public:
    TextLine(std::string_view text, std::shared_ptr<const Font> font, double kern = 0);
    TextLine(TextLine&&) noexcept;
    TextLine& operator=(TextLine&&) noexcept;
    ~TextLine();

    // Typographic (advance) width in pixels.
    double width() const { return width_; }
    const Font& font() const { return *font_; }
    // Draws with the baseline's left end at the current point of `cairo`, in a
    // space whose y grows downwards, using cairo's current source.
    void show(cairo_t* cairo) const;

  private:
    std::shared_ptr<const Font> font_;
    PangoLayout* layout_ = nullptr;
    double width_ = 0;
    double baseline_ = 0;
};

} // namespace vexa::draw
