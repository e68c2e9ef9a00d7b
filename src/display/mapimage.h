#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "display/imagecontext.h"
#include "display/imagelist.h"
#include "display/kitems.h"
#include "display/mapfile.h"
#include "display/region.h"

namespace kiso {

// One clickable area of a selection image, relative to the picture's top-left corner.
struct TMapArea {
    std::string name;
    TRegion region;
};

// The areas of a map file; raises EReadError naming source_name when the data is short, holds
// impossible counts or areas too large to keep.
std::vector<TMapArea> ReadMapFile(std::string_view bytes, const std::string& source_name);

// Kind 18: a picture whose areas light up (the hover picture shows through the area under the
// pointer) and are chosen by click or keys.
class TKisoMapImage : public TKisoControl {
  public:
    explicit TKisoMapImage(TKisoBaseList* owner) : TKisoControl(owner) {}
    ~TKisoMapImage() override;
    uint8_t Kind() const override { return LT_MAPIMG; }

    bool IsBusy() const override { return busy_; }
    const TCustomDIBX* PictureSurface() const override;
    int32_t Hovered() const { return hovered_; }
    const std::vector<TMapArea>& Areas() const { return areas_; }
    void SetHovered(int32_t index);
    // A right click anywhere closes the image without a choice.
    bool RightClickScrap() const override { return rclick_scrap_; }
    bool ConsumeRightClick() override;

    void MouseMove(int32_t x, int32_t y) override;
    void MouseOut() override;
    void LButtonDown(int32_t x, int32_t y) override;
    void KeyRepeat(const TArrayString& keys) override;
    bool Update() override;

    bool GetProp(uint8_t id, TPropValue& value) const override;
    bool SetProp(uint8_t id, const TPropValue& value) override;
    void SaveToStream(TByteWriter& out) const override;
    void LoadFromStream(TByteReader& in, int32_t version) override;

  protected:
    void DrawSelf(TCustomDIBX& surface, const TRect& clip) override;

  private:
    // A frame list with working copies of its alpha maps: the cached maps are shared with other
    // components and stay untouched.
    struct TLayer {
        TKisoImageList list;
        std::vector<std::unique_ptr<TDIBX>> maps;
        std::vector<int32_t> cut_for;
    };
    void LoadLayer(TLayer& layer, const std::string& source);
    void DrawLayer(TCustomDIBX& surface, const TRect& clip, TLayer& layer, bool hover);
    void SetMapSource(const std::string& source);
    void Select();
    void Close();
    void CloseByKey();
    TImageContext* Context() const { return TImageContext::Of(Owner()); }

    TLayer base_, hover_;
    std::string source_, hover_source_, map_source_;
    int32_t alpha_ = 255;
    int32_t brightness_ = 0;
    bool auto_scrap_ = false, rclick_scrap_ = false, paused_ = false;
    std::string on_map_in_, on_map_out_, on_select_;
    std::vector<TMapArea> areas_;
    int32_t hovered_ = -1;
    int32_t closing_ = 0;
    bool busy_ = false;
};

}  // namespace kiso
