/*
 * Declares a surface without pixels of its own that forwards every drawing call to another
 * surface, adding a per-row horizontal offset. Format queries delegate to the target and answer 0
 * when there is none, while the position and the offsets vector are held in the wave itself.
 * Callers set the target and position, size the wave with SetSize so RowOffsets has one entry per
 * row, fill the offsets and then draw. All drawing goes through the private ForEachBand helper.
 */
#pragma once

#include <cstdint>
#include <vector>

#include "render/dibx.h"

namespace kiso {

// A surface without pixels that draws into a target surface with every row shifted sideways by
// its own offset (the wave effect). It is addressed in the target's coordinates and covers the
// area (X, Y, X + Width, Y + Height) of the target; row y of the target is shifted by
// RowOffsets()[y - Y]. Every operation is cut into bands of rows with equal offsets and drawn on
// the target band by band, the target clipped to the band.
class TDIBXWave : public TCustomDIBX {
  public:
    // A default-built wave has no target, so every draw is a no-op and every format query returns
    // 0 until SetTarget is called.
    TDIBXWave() = default;
    // The target is only pointed to, not deleted here, and must stay alive while drawing goes
    // through the wave.
    explicit TDIBXWave(TCustomDIBX* target) : target_(target) {}

    // Clip rectangles already forwarded by AddClipRect stay with the previous target. A null
    // argument turns drawing off.
    void SetTarget(TCustomDIBX* target) { target_ = target; }
    TCustomDIBX* Target() const { return target_; }
    // Moving the wave moves the offset pattern with it, because rows are looked up as target row
    // minus y_; the offsets themselves are untouched.
    void SetPosition(int x, int y) {
        x_ = x;
        y_ = y;
    }
    int X() const { return x_; }
    int Y() const { return y_; }
    // One offset per row, resized to Height by SetSize; written by the owner every frame.
    std::vector<int32_t>& RowOffsets() { return row_offsets_; }

    // Format queries mirror the target so values computed against the wave, such as ColorToPixel
    // results, fit the target's layout; with no target they return 0.
    int GetBitCount() const override { return target_ ? target_->GetBitCount() : 0; }
    uint32_t RedMask() const override { return target_ ? target_->RedMask() : 0; }
    uint32_t GreenMask() const override { return target_ ? target_->GreenMask() : 0; }
    uint32_t BlueMask() const override { return target_ ? target_->BlueMask() : 0; }
    // Pixel access is redirected to the target; without one the wave names itself, though it holds
    // no pixels.
    TCustomDIBX& PixelOwner() override { return target_ ? *target_ : *this; }
    int StorageBitCount() const override { return target_ ? target_->StorageBitCount() : 0; }
    void SetSize(int width, int height, int bits) override;
    // Bounds lie at the wave's position in target coordinates. Example: position (5, 20) with size
    // 100 by 40 gives {5, 20, 105, 60}.
    TRect Bounds() const override { return {x_, y_, x_ + Width(), y_ + Height()}; }
    void ResetClip() override;
    void AddClipRect(const TRect& r) override;
    uint32_t ColorToPixel(int32_t color) const override {
        return target_ ? target_->ColorToPixel(color) : 0;
    }

    // Fill covers the wave's bounds on the target, each band shifted by its offset, not the whole
    // target.
    void Fill(uint32_t pixel) override { FillRect(Bounds(), pixel); }
    void FillRect(const TRect& r, uint32_t pixel) override;
    void FillRectAlpha(const TRect& r, uint32_t pixel, int alpha) override;
    void FillRectAdd(const TRect& r, uint32_t pixel) override;
    void FillRectSub(const TRect& r, uint32_t pixel) override;
    void Assign(const TCustomDIBX& source) override;
    void Draw(int x, int y, const TCustomDIBX& source, const TRect& source_rect, bool transparent,
              bool flip_h, bool flip_v) override;
    void DrawAlphaMap(int x, int y, const TCustomDIBX& source, const TRect& source_rect,
                      bool flip_h, bool flip_v, const TCustomDIBX& alpha_map) override;
    void DrawAlpha(int x, int y, const TCustomDIBX& source, const TRect& source_rect,
                   bool transparent, bool flip_h, bool flip_v, int alpha) override;
    void DrawAlphaMasked(int x, int y, const TCustomDIBX& source, const TRect& source_rect,
                         bool flip_h, bool flip_v, const TCustomDIBX& alpha_map,
                         int alpha) override;
    void DrawAdd(int x, int y, const TCustomDIBX& source, const TRect& source_rect, bool flip_h,
                 bool flip_v, int intensity) override;
    void DrawAddMasked(int x, int y, const TCustomDIBX& source, const TRect& source_rect,
                       bool flip_h, bool flip_v, const TCustomDIBX& alpha_map,
                       int intensity) override;
    void DrawRotate(int x, int y, int scale_x, int scale_y, const TCustomDIBX& source,
                    const TRect& source_rect, int center_x, int center_y, int angle,
                    bool transparent, bool flip_h, bool flip_v, int alpha) override;
    void DrawRotateMasked(int x, int y, int scale_x, int scale_y, const TCustomDIBX& source,
                          const TRect& source_rect, int center_x, int center_y, int angle,
                          bool flip_h, bool flip_v, const TCustomDIBX& alpha_map,
                          int alpha) override;
    void StretchDraw(const TRect& dest, const TCustomDIBX& source, const TRect& source_rect,
                     bool transparent, bool flip_h, bool flip_v, int alpha) override;
    void StretchDrawMasked(const TRect& dest, const TCustomDIBX& source, const TRect& source_rect,
                           bool flip_h, bool flip_v, const TCustomDIBX& alpha_map,
                           int alpha) override;
    void StretchDrawAdd(const TRect& dest, const TCustomDIBX& source, const TRect& source_rect,
                        bool transparent, bool flip_h, bool flip_v, int intensity) override;
    void StretchDrawAddMasked(const TRect& dest, const TCustomDIBX& source,
                              const TRect& source_rect, bool flip_h, bool flip_v,
                              const TCustomDIBX& alpha_map, int intensity) override;
    void DrawMonoSmooth(int x, int y, const TCustomDIBX& source, const TRect& source_rect,
                        uint32_t pixel, bool flip_h, bool flip_v, int alpha, int factor) override;
    void DrawMonoSmoothTextured(int x, int y, const TCustomDIBX& source, const TRect& source_rect,
                                const uint32_t (&colors)[3], bool flip_h, bool flip_v, int alpha,
                                int factor) override;
    void TileDraw(const TRect& dest, int gap_x, int gap_y, const TCustomDIBX& source,
                  const TRect& source_rect, bool transparent, int offset_x, int offset_y) override;
    void TileDrawAlpha(const TRect& dest, int gap_x, int gap_y, const TCustomDIBX& source,
                       const TRect& source_rect, bool transparent, int alpha, int offset_x,
                       int offset_y) override;
    void TileDrawAdd(const TRect& dest, int gap_x, int gap_y, const TCustomDIBX& source,
                     const TRect& source_rect, int intensity, int offset_x, int offset_y) override;
    void TileDrawAlphaMap(const TRect& dest, int gap_x, int gap_y, const TCustomDIBX& source,
                          const TRect& source_rect, const TCustomDIBX& alpha_map, int offset_x,
                          int offset_y) override;
    void TileDrawAlphaMasked(const TRect& dest, int gap_x, int gap_y, const TCustomDIBX& source,
                             const TRect& source_rect, const TCustomDIBX& alpha_map, int alpha,
                             int offset_x, int offset_y) override;
    void TileDrawAddMasked(const TRect& dest, int gap_x, int gap_y, const TCustomDIBX& source,
                           const TRect& source_rect, const TCustomDIBX& alpha_map, int intensity,
                           int offset_x, int offset_y) override;
    void TileStretchDraw(const TRect& dest, int step_x, int step_y, int scale_x, int scale_y,
                         const TCustomDIBX& source, const TRect& source_rect, bool transparent,
                         bool flip_h, bool flip_v, int alpha, int offset_x, int offset_y) override;
    void TileStretchDrawMasked(const TRect& dest, int step_x, int step_y, int scale_x, int scale_y,
                               const TCustomDIBX& source, const TRect& source_rect,
                               const TCustomDIBX& alpha_map, bool flip_h, bool flip_v, int alpha,
                               int offset_x, int offset_y) override;
    void DrawPaletted(int x, int y, const TCustomDIBX& source, const TRect& source_rect,
                      bool flip_h, bool flip_v, int alpha,
                      std::span<const uint32_t> colors) override;
    void DrawPalettedAdd(int x, int y, const TCustomDIBX& source, const TRect& source_rect,
                         bool flip_h, bool flip_v, int intensity,
                         std::span<const uint32_t> colors) override;
    void StretchDrawPaletted(const TRect& dest, const TCustomDIBX& source, const TRect& source_rect,
                             bool flip_h, bool flip_v, int alpha,
                             std::span<const uint32_t> colors) override;
    void FillPatternScaled(const TRect& r, int scale_x, int scale_y, const TCustomDIBX& pattern,
                           int offset_x, int offset_y, bool transparent, bool flip_h, bool flip_v,
                           int alpha) override;
    void FillPatternScaledMasked(const TRect& r, int scale_x, int scale_y,
                                 const TCustomDIBX& pattern, int offset_x, int offset_y,
                                 const TCustomDIBX& alpha_map, bool flip_h, bool flip_v,
                                 int alpha) override;
    void FillPattern(const TRect& r, const TCustomDIBX& pattern, int offset_x, int offset_y,
                     bool flip_h, bool flip_v) override;
    void DrawColorMask(int x, int y, const TCustomDIBX& alpha_map, const TRect& source_rect,
                       bool flip_h, bool flip_v, uint32_t pixel, int alpha) override;

  private:
    // Calls draw(target, dx) once per band of rows with equal offsets, dx being the band's
    // offset, with the target clipped to the band (shifted by dx) for the call.
    template <class DrawBand>
    void ForEachBand(DrawBand draw);

    // Not owned; null disables all drawing and makes format queries return 0.
    TCustomDIBX* target_ = nullptr;
    // Indexed by target row minus y_. ForEachBand bounds its reads by this vector's actual size,
    // so a length that differs from Height is never read past its end.
    std::vector<int32_t> row_offsets_;
    // Horizontal position, used by Bounds and Assign; band drawing takes its columns from the clip
    // instead.
    int x_ = 0;
    // Vertical position: the target row that uses the first offset entry.
    int y_ = 0;
};

}  // namespace kiso
