/*
 * Uses the engine's glyph cache from the owner's image context; if the context or its text part is
 * missing, it owns a font-less cache so Get never dereferences null.
 */
#include "display/labelglyphs.h"

#include "display/imagecontext.h"
#include "text/fontpixels.h"
#include "text/kswords.h"

namespace kiso {

TLabelGlyphs::TLabelGlyphs(const TKisoBaseList* owner) {
    const TImageContext* context = TImageContext::Of(owner);
    glyphs_ = context && context->text ? context->text->glyphs : nullptr;
    if (!glyphs_) {
        none_ = std::make_unique<TFontPixelManager>(nullptr);
        glyphs_ = none_.get();
    }
}

TLabelGlyphs::~TLabelGlyphs() = default;

}  // namespace kiso
