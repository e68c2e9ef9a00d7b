/*
 * Turns <IMG> sources into pictures. Load returns nothing when the exists check fails; otherwise
 * it returns an image-list picture loaded from the shared cache and set to frame 0. Width and
 * height come from frame 0, while Picture and AlphaMap follow the current frame that Animate
 * steps.
 */
#include "display/textpictures.h"

#include "display/imagelist.h"

namespace kiso {
namespace {

// A picture's frames as an image component holds them, stepping by the frame time.
class TImageListPicture : public ITextPicture {
  public:
    TImageListPicture(TBrimMan& cache, std::string_view source) {
        images_.Load(&cache, source, false);
        images_.SetIndex(0);
    }

    int32_t Width() const override { return Frame(0) ? Frame(0)->Width() : 0; }
    int32_t Height() const override { return Frame(0) ? Frame(0)->Height() : 0; }
    const TCustomDIBX* Picture() const override { return Frame(images_.Index()); }
    const TCustomDIBX* AlphaMap() const override {
        const TKisoImageData* data = images_.GetData(images_.Index());
        return data ? data->GetAlphaMap() : nullptr;
    }
    bool Animate(int32_t elapsed) override { return images_.Step(elapsed); }

  private:
    // Null when the index has no data, so width and height then read 0.
    const TCustomDIBX* Frame(int index) const {
        const TKisoImageData* data = images_.GetData(index);
        return data ? data->GetPicture() : nullptr;
    }

    TKisoImageList images_;
};

}  // namespace

std::unique_ptr<ITextPicture> TKisoTextPictures::Load(std::string_view source) {
    if (!exists_(source)) return nullptr;
    return std::make_unique<TImageListPicture>(cache_, source);
}

}  // namespace kiso
