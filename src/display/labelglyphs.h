#pragma once

#include <memory>

namespace kiso {

class TFontPixelManager;
class TKisoBaseList;

// The glyph cache the labels of a control (button captions, menu items) render through: the
// engine's, reached through the base list's context, or without one a cache of no font, with
// which labels measure nothing and draw nothing.
class TLabelGlyphs {
  public:
    explicit TLabelGlyphs(const TKisoBaseList* owner);
    ~TLabelGlyphs();
    TLabelGlyphs(const TLabelGlyphs&) = delete;
    TLabelGlyphs& operator=(const TLabelGlyphs&) = delete;

    TFontPixelManager& Get() const { return *glyphs_; }

  private:
    std::unique_ptr<TFontPixelManager> none_;
    TFontPixelManager* glyphs_;
};

}  // namespace kiso
