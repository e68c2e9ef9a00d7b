#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "display/imagecontext.h"
#include "display/imagelist.h"
#include "display/kitems.h"

namespace kiso {

class TKisoParser;

// One blit of src at (x, y) by the alpha rule: up to 255 blended, through the alpha map when there
// is one, and above it added with the strength alpha - 256.
void DrawByAlpha(TCustomDIBX& dest, int x, int y, const TCustomDIBX& picture, const TRect& src,
                 const TCustomDIBX* map, bool fh, bool fv, int32_t alpha);

// An unturned picture placed on rect by the image rules: drawn straight (only the rectangles it
// lists, when it lists any) when it has the rectangle's size, else stretched to it; flips and the
// alpha rule apply.
void DrawPlacedPicture(TCustomDIBX& surface, const TRect& clip, const TRect& rect,
                       const TCustomDIBX& picture, const TCustomDIBX* alpha_map,
                       const std::optional<std::vector<TRect>>* regions, bool flip_h, bool flip_v,
                       int32_t alpha);

// The screen point a control's anchor lands on: its position placed in the parent, without the
// anchor.
void ScreenOriginOf(const TKisoControl& control, int32_t& x, int32_t& y);

// A w x h picture of the control turned by angle (256 a turn) and scaled by its zoom about its
// anchor (PR_OFFSETX, PR_OFFSETY; counted from the far edge under a flip), which lands on the
// screen origin: the box it covers, and its draw by the alpha rule.
TRect TurnedBounds(const TKisoControl& control, int32_t w, int32_t h, int32_t angle);
void DrawTurned(TCustomDIBX& surface, const TKisoControl& control, const TCustomDIBX& picture,
                const TCustomDIBX* alpha_map, int32_t angle, int32_t alpha);
// A screen point turned back by angle about the control's screen origin (px, py, rounded to the
// pixel): false when it lies outside the unturned screen rectangle.
bool TurnBack(const TKisoControl& control, int32_t angle, int32_t x, int32_t y, int64_t& px,
              int64_t& py);

// A control that shows one picture: zoom, flips, rotation about its anchor, the alpha rule and a
// hit test that may follow the picture's alpha map.
class TKisoCustomImage : public TKisoControl {
  public:
    explicit TKisoCustomImage(TKisoBaseList* owner);
    ~TKisoCustomImage() override;

    int32_t ZoomX() const override { return zoom_x_; }
    int32_t ZoomY() const override { return zoom_y_; }
    bool FlipH() const override { return flip_h_; }
    bool FlipV() const override { return flip_v_; }
    int32_t Alpha() const { return alpha_; }
    int32_t Angle() const { return angle_; }
    const TCustomDIBX* PictureSurface() const override { return Picture(); }
    TRect GetScreenRect() const override;
    // The screen point the anchor (PR_OFFSETX, PR_OFFSETY) of the picture lands on.
    void GetScreenOrigin(int32_t& x, int32_t& y) const;

    // A picture owned elsewhere shown instead of the own one (nullptr: none); the owner keeps it
    // alive while it is set.
    void SetExternal(const TCustomDIBX* picture, const TCustomDIBX* alpha_map);
    TDIBX& OwnPicture() { return *own_; }

    // The part of the hit test the picture decides, for a point already inside the screen
    // rectangle: with PR_CAPTUREMASK only pixels whose alpha is above 127 take the point.
    bool HitsPicture(int32_t x, int32_t y) const override;

    // False while a motion drives the size (and always for tiles).
    virtual bool WantsAutoSize() const { return !GetMotion(); }
    void RecomputeSize();
    // One axis: a flip changes only the size along it.
    void RecomputeSize(bool x);
    void UpdateStaleSize() override;
    bool Update() override;

    bool GetProp(uint8_t id, TPropValue& value) const override;
    bool SetProp(uint8_t id, const TPropValue& value) override;
    void SaveToStream(TByteWriter& out) const override;
    void LoadFromStream(TByteReader& in, int32_t version) override;

  protected:
    virtual const TCustomDIBX* Picture() const;
    virtual const TCustomDIBX* AlphaMap() const;
    // The rectangles of the picture worth drawing, when its file lists them.
    virtual const std::optional<std::vector<TRect>>* Regions() const { return nullptr; }
    virtual bool HasSource() const { return false; }

    void DrawSelf(TCustomDIBX& surface, const TRect& clip) override;
    virtual void DrawPicture(TCustomDIBX& surface, const TRect& clip);
    virtual void BeforeDrawPicture() {}
    virtual void AfterDrawPicture() {}

    // The size is worked out again on the next update, here and in children placed by zoom.
    void MarkSizeStale();
    TImageContext* Context() const { return TImageContext::Of(Owner()); }

  private:
    TRect RotatedBounds() const;
    void ZoomedInParentSize(bool x, int64_t& size) const;

    std::unique_ptr<TDIBX> own_;
    const TCustomDIBX* external_ = nullptr;
    const TCustomDIBX* external_alpha_ = nullptr;
    int32_t alpha_ = 255;
    int32_t zoom_x_ = 256, zoom_y_ = 256;
    int32_t angle_ = 0;
    bool flip_h_ = false, flip_v_ = false;
    bool capture_mask_ = false;
    bool size_stale_ = false;
};

// A picture that steps through the frames of a cached file.
class TKisoCustomImages : public TKisoCustomImage {
  public:
    explicit TKisoCustomImages(TKisoBaseList* owner);
    ~TKisoCustomImages() override;

    virtual TKisoImageList* GetFrameList() { return nullptr; }
    const TKisoImageList* GetFrameList() const {
        return const_cast<TKisoCustomImages*>(this)->GetFrameList();
    }
    int32_t Index() const { return index_; }
    int32_t TimeLeft() const { return time_left_; }
    void SetIndex(int32_t index);
    // Extra milliseconds to rest on the last frame, asked each time it is reached.
    void SetLastFrameWait(std::unique_ptr<TKisoParser> expression);

    bool Update() override;
    bool GetProp(uint8_t id, TPropValue& value) const override;
    bool SetProp(uint8_t id, const TPropValue& value) override;
    void SaveToStream(TByteWriter& out) const override;
    void LoadFromStream(TByteReader& in, int32_t version) override;

  protected:
    const TCustomDIBX* Picture() const override;
    const TCustomDIBX* AlphaMap() const override;
    const std::optional<std::vector<TRect>>* Regions() const override;
    bool HasSource() const override;

    virtual bool Repeating() const { return false; }
    virtual bool AutoScrapping() const { return false; }
    // Forgets the index and the frame shown without touching the list.
    void DropIndex();
    void SetTimeLeft(int32_t ms) { time_left_ = ms; }
    // Shows the saved frame again, with the time it had left, once the frames are loaded.
    void RestoreLoadedFrame();

  private:
    // The frame on show: set when the index enters a list, kept while it is out of range.
    const TKisoImageData* ShownData() const;

    // The saved index and time left, restored once the kind has loaded its frames.
    int32_t loaded_index_ = -1;
    int32_t loaded_time_left_ = 0;
    int32_t time_left_ = 0;
    int32_t index_ = -1;
    const TKisoImageList* shown_list_ = nullptr;
    int32_t shown_index_ = -1;
    int32_t brightness_ = 0;
    bool paused_ = false;
    std::unique_ptr<TKisoParser> last_frame_wait_;
};

// Kind 8: the animated picture of a ".brm" file.
class TKisoImages : public TKisoCustomImages {
  public:
    // One frame list per state (buttons have four).
    explicit TKisoImages(TKisoBaseList* owner, int state_count = 1);
    ~TKisoImages() override;
    uint8_t Kind() const override { return LT_IMAGES; }

    TKisoImageList* GetFrameList() override;
    virtual int32_t GetStateIndex() const { return 0; }
    virtual void SetStateIndex(int32_t /*state*/) {}
    virtual int32_t GetStateCount() const { return 1; }
    const std::string& Source() const { return source_; }
    void SetSource(const std::string& source);

    bool GetProp(uint8_t id, TPropValue& value) const override;
    bool SetProp(uint8_t id, const TPropValue& value) override;
    void SaveToStream(TByteWriter& out) const override;
    void LoadFromStream(TByteReader& in, int32_t version) override;

  protected:
    bool Repeating() const override { return repeat_; }
    bool AutoScrapping() const override { return auto_scrap_; }
    TKisoImageList& List(int state) { return *lists_.at(static_cast<size_t>(state)); }

  private:
    std::vector<std::unique_ptr<TKisoImageList>> lists_;
    bool repeat_ = false;
    bool auto_scrap_ = false;
    std::string source_;
    std::string on_play_end_;
};

// Kind 0, made by cinema scenes only: the first frame of a file copied into the own picture,
// darkened below brightness 255.
class TKisoImage : public TKisoCustomImage {
  public:
    using TKisoCustomImage::TKisoCustomImage;
    uint8_t Kind() const override { return LT_NONE; }

    const std::string& Source() const { return source_; }
    void SetSource(const std::string& source);
    int32_t Brightness() const { return brightness_; }
    void SetBrightness(int32_t brightness);
    // The display came back: the picture is copied again.
    void Restore();

    void SaveToStream(TByteWriter& out) const override;
    void LoadFromStream(TByteReader& in, int32_t version) override;

  protected:
    bool HasSource() const override { return !source_.empty(); }

  private:
    void CopyPicture();

    std::string source_;
    int32_t brightness_ = 255;
};

}  // namespace kiso
