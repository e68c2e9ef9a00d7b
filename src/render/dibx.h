#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "base/rect.h"
#include "render/dibsurface.h"
#include "render/pixelformat.h"

namespace kiso {

// The area a rotated draw covers: a width x height picture scaled by scale_x / 256 and
// scale_y / 256 and turned by angle (256 a turn) about (center_x, center_y), which lands on
// (x, y). Image components use it as their screen rectangle.
TRect RotatedBounds(int x, int y, int scale_x, int scale_y, int width, int height, int center_x,
                    int center_y, int angle);

// The source positions StretchDraw samples, in order, when it stretches a span of source_length
// pixels from 0 over dest_length pixels, unclipped and unflipped: (i * q) >> 16 for the 16.16
// ratio q, truncated.
std::vector<int32_t> StretchPositions(int dest_length, int source_length);

// A surface: a rectangle of pixels with a clip rectangle that collects the region to redraw, a
// transparent key and the catalogue of drawing operations. This root kind holds no pixels: every
// query answers 0 and every write does nothing, so the operations, which work only through
// LockPixels and Pitch, draw nothing on it. TDIBX holds pixels in memory; TDIBXWave forwards to
// another surface.
//
// Pixel arguments are values of the destination's format (see ColorToPixel). Blits read pixels
// of the same format from the source; alpha maps are 8-bit surfaces addressed like the source.
// Source rectangles are cut to the source and the alpha map, so no operation reads outside them.
class TCustomDIBX {
  public:
    TCustomDIBX() = default;
    virtual ~TCustomDIBX() = default;
    TCustomDIBX(const TCustomDIBX&) = delete;
    TCustomDIBX& operator=(const TCustomDIBX&) = delete;

    bool IsEmpty() const { return width_ == 0 || height_ == 0; }
    // 15 for a 16-bit surface with a 5-bit green channel.
    virtual int GetBitCount() const { return 0; }
    // Converts the pixels to another depth; nothing when it is the same.
    virtual void SetBitCount(int /*bits*/) {}
    virtual uint32_t RedMask() const { return 0; }
    virtual uint32_t GreenMask() const { return 0; }
    virtual uint32_t BlueMask() const { return 0; }
    // Signed byte distance from row y to row y + 1.
    virtual int64_t Pitch() const { return 0; }
    virtual uint32_t GetPixel(int /*x*/, int /*y*/) const { return 0; }
    virtual void SetPixel(int /*x*/, int /*y*/, uint32_t /*pixel*/) {}
    virtual int BlueShift() const { return 0; }
    virtual int GreenShift() const { return 0; }
    virtual int RedShift() const { return 0; }
    int Height() const { return height_; }
    int Width() const { return width_; }
    // The surface that really holds the pixels.
    virtual TCustomDIBX& PixelOwner() { return *this; }
    virtual int StorageBitCount() const { return 0; }
    // Reallocates at the given size; the new pixels are 0.
    virtual void SetSize(int width, int height, int bits);
    // Address of pixel x, y, or null when the surface has no pixels there.
    virtual uint8_t* LockPixels(int /*x*/, int /*y*/) { return nullptr; }
    virtual const uint8_t* LockPixels(int /*x*/, int /*y*/) const { return nullptr; }
    void UnlockPixels() const {}

    // The pixel format the operations see: bits and masks.
    TPixelFormat PixelFormat() const;

    const TRect& ClipRect() const { return clip_rect_; }
    // Sets the clip rectangle as it is (Right = 0: none).
    void SetClipRect(const TRect& r) { clip_rect_ = r; }
    // The area the surface covers: (0, 0, Width, Height) for surfaces with pixels.
    virtual TRect Bounds() const { return {0, 0, width_, height_}; }
    // ClipRect when it has a Right edge, else Bounds().
    TRect EffectiveClip() const;
    virtual void ResetClip() { clip_rect_.Right = 0; }
    // Grows the clip rectangle to include r, clamped to Bounds(); an empty r changes nothing.
    virtual void AddClipRect(const TRect& r);

    int32_t TransparentColor() const { return transparent_color_; }
    void SetTransparentColor(int32_t pixel) { transparent_color_ = pixel; }

    // A colour 0x00BBGGRR as a pixel of this surface; -1 (all bits) for a negative colour.
    virtual uint32_t ColorToPixel(int32_t color) const;
    // The colour of a pixel value (a palette entry for palette surfaces).
    int32_t PixelToColor(uint32_t pixel) const;

    virtual void Fill(uint32_t pixel);
    virtual void FillRect(const TRect& r, uint32_t pixel);
    // Alpha 255 and above fills plainly; 0 draws nothing.
    virtual void FillRectAlpha(const TRect& r, uint32_t pixel, int alpha);
    virtual void FillRectAdd(const TRect& r, uint32_t pixel);
    virtual void FillRectSub(const TRect& r, uint32_t pixel);
    void FrameRect(const TRect& r, int line_width, uint32_t pixel);
    void FrameRectAlpha(const TRect& r, int line_width, uint32_t pixel, int alpha);
    void FrameRectAdd(const TRect& r, int line_width, uint32_t pixel);

    virtual void Assign(const TCustomDIBX& source);
    virtual void Draw(int x, int y, const TCustomDIBX& source, const TRect& source_rect,
                      bool transparent, bool flip_h, bool flip_v);
    virtual void DrawAlphaMap(int x, int y, const TCustomDIBX& source, const TRect& source_rect,
                              bool flip_h, bool flip_v, const TCustomDIBX& alpha_map);
    // Alpha 255 and above is a plain Draw.
    virtual void DrawAlpha(int x, int y, const TCustomDIBX& source, const TRect& source_rect,
                           bool transparent, bool flip_h, bool flip_v, int alpha);
    virtual void DrawAlphaMasked(int x, int y, const TCustomDIBX& source, const TRect& source_rect,
                                 bool flip_h, bool flip_v, const TCustomDIBX& alpha_map, int alpha);
    // Skips the source's TransparentColor always.
    virtual void DrawAdd(int x, int y, const TCustomDIBX& source, const TRect& source_rect,
                         bool flip_h, bool flip_v, int intensity);
    virtual void DrawAddMasked(int x, int y, const TCustomDIBX& source, const TRect& source_rect,
                               bool flip_h, bool flip_v, const TCustomDIBX& alpha_map,
                               int intensity);

    // Rotated and scaled about (center_x, center_y) of the source, which lands on (x, y).
    virtual void DrawRotate(int x, int y, int scale_x, int scale_y, const TCustomDIBX& source,
                            const TRect& source_rect, int center_x, int center_y, int angle,
                            bool transparent, bool flip_h, bool flip_v, int alpha);
    virtual void DrawRotateMasked(int x, int y, int scale_x, int scale_y, const TCustomDIBX& source,
                                  const TRect& source_rect, int center_x, int center_y, int angle,
                                  bool flip_h, bool flip_v, const TCustomDIBX& alpha_map,
                                  int alpha);
    virtual void StretchDraw(const TRect& dest, const TCustomDIBX& source, const TRect& source_rect,
                             bool transparent, bool flip_h, bool flip_v, int alpha);
    virtual void StretchDrawMasked(const TRect& dest, const TCustomDIBX& source,
                                   const TRect& source_rect, bool flip_h, bool flip_v,
                                   const TCustomDIBX& alpha_map, int alpha);
    virtual void StretchDrawAdd(const TRect& dest, const TCustomDIBX& source,
                                const TRect& source_rect, bool transparent, bool flip_h,
                                bool flip_v, int intensity);
    virtual void StretchDrawAddMasked(const TRect& dest, const TCustomDIBX& source,
                                      const TRect& source_rect, bool flip_h, bool flip_v,
                                      const TCustomDIBX& alpha_map, int intensity);
    // Glyph drawing from a 1-bit source at 4 times the size (0 bits are ink).
    virtual void DrawMonoSmooth(int x, int y, const TCustomDIBX& source, const TRect& source_rect,
                                uint32_t pixel, bool flip_h, bool flip_v, int alpha, int factor);
    // The same from a 2-bit source whose levels 1 to 3 take colors[0..2].
    virtual void DrawMonoSmoothTextured(int x, int y, const TCustomDIBX& source,
                                        const TRect& source_rect, const uint32_t (&colors)[3],
                                        bool flip_h, bool flip_v, int alpha, int factor);
    virtual void TileDraw(const TRect& dest, int gap_x, int gap_y, const TCustomDIBX& source,
                          const TRect& source_rect, bool transparent, int offset_x, int offset_y);
    virtual void TileDrawAlpha(const TRect& dest, int gap_x, int gap_y, const TCustomDIBX& source,
                               const TRect& source_rect, bool transparent, int alpha, int offset_x,
                               int offset_y);
    virtual void TileDrawAdd(const TRect& dest, int gap_x, int gap_y, const TCustomDIBX& source,
                             const TRect& source_rect, int intensity, int offset_x, int offset_y);
    virtual void TileDrawAlphaMap(const TRect& dest, int gap_x, int gap_y,
                                  const TCustomDIBX& source, const TRect& source_rect,
                                  const TCustomDIBX& alpha_map, int offset_x, int offset_y);
    virtual void TileDrawAlphaMasked(const TRect& dest, int gap_x, int gap_y,
                                     const TCustomDIBX& source, const TRect& source_rect,
                                     const TCustomDIBX& alpha_map, int alpha, int offset_x,
                                     int offset_y);
    virtual void TileDrawAddMasked(const TRect& dest, int gap_x, int gap_y,
                                   const TCustomDIBX& source, const TRect& source_rect,
                                   const TCustomDIBX& alpha_map, int intensity, int offset_x,
                                   int offset_y);
    virtual void TileStretchDraw(const TRect& dest, int step_x, int step_y, int scale_x,
                                 int scale_y, const TCustomDIBX& source, const TRect& source_rect,
                                 bool transparent, bool flip_h, bool flip_v, int alpha,
                                 int offset_x, int offset_y);
    virtual void TileStretchDrawMasked(const TRect& dest, int step_x, int step_y, int scale_x,
                                       int scale_y, const TCustomDIBX& source,
                                       const TRect& source_rect, const TCustomDIBX& alpha_map,
                                       bool flip_h, bool flip_v, int alpha, int offset_x,
                                       int offset_y);
    void FramePattern(const TRect& r, int line_width, const TCustomDIBX& pattern, int offset_x,
                      int offset_y);
    virtual void DrawPaletted(int x, int y, const TCustomDIBX& source, const TRect& source_rect,
                              bool flip_h, bool flip_v, int alpha,
                              std::span<const uint32_t> colors);
    virtual void DrawPalettedAdd(int x, int y, const TCustomDIBX& source, const TRect& source_rect,
                                 bool flip_h, bool flip_v, int intensity,
                                 std::span<const uint32_t> colors);
    virtual void StretchDrawPaletted(const TRect& dest, const TCustomDIBX& source,
                                     const TRect& source_rect, bool flip_h, bool flip_v, int alpha,
                                     std::span<const uint32_t> colors);
    virtual void FillPatternScaled(const TRect& r, int scale_x, int scale_y,
                                   const TCustomDIBX& pattern, int offset_x, int offset_y,
                                   bool transparent, bool flip_h, bool flip_v, int alpha);
    virtual void FillPatternScaledMasked(const TRect& r, int scale_x, int scale_y,
                                         const TCustomDIBX& pattern, int offset_x, int offset_y,
                                         const TCustomDIBX& alpha_map, bool flip_h, bool flip_v,
                                         int alpha);
    virtual void FillPattern(const TRect& r, const TCustomDIBX& pattern, int offset_x, int offset_y,
                             bool flip_h, bool flip_v);

    // Loads a Windows bitmap, a PNG image or the first frame of a layered image (whose scrambled
    // rows need `brim_code`, the project's image parameter), converted to this surface's depth.
    // Returns false, leaving the surface as it was, for anything else or for malformed data.
    bool LoadFromBytes(std::span<const uint8_t> bytes, int32_t brim_code = 0);
    // Loads a ".bmp" file (any case) that exists; other names are ignored.
    bool LoadFromFile(const std::string& path);
    // Writes a ".bmp" file as a 24-bit bitmap; other names are ignored.
    void SaveToFile(const std::string& path) const;

    // Size 0 x 0.
    virtual void Clear();
    virtual void ReleaseSurface() {}
    virtual void GetPaletteEntries(std::span<TPaletteEntry> out, int first) const;
    virtual void SetPaletteEntries(std::span<const TPaletteEntry> entries, int first);
    void GetPalette(TPalette& out) const { GetPaletteEntries(out, 0); }
    void SetPalette(const TPalette& palette) { SetPaletteEntries(palette, 0); }
    virtual void DrawColorMask(int x, int y, const TCustomDIBX& alpha_map, const TRect& source_rect,
                               bool flip_h, bool flip_v, uint32_t pixel, int alpha);
    // Makes the pixel memory private before writing when it is shared.
    virtual void Detach() {}

  protected:
    // Sets Width and Height.
    void SetDimensions(int width, int height) {
        width_ = width;
        height_ = height;
    }

  private:
    TRect clip_rect_;
    int32_t transparent_color_ = -1;
    int height_ = 0;
    int width_ = 0;
};

// A surface in process memory: a TDIBSurface. Surfaces may share one buffer (copies of cached
// pictures); Detach gives this one a private copy before it is written.
class TDIBX : public TCustomDIBX {
  public:
    // 1 x 1 pixels at 15 bits.
    TDIBX();
    TDIBX(int width, int height, int bits);

    int GetBitCount() const override { return surface_->Format().bits; }
    void SetBitCount(int bits) override;
    uint32_t RedMask() const override { return surface_->Format().red_mask; }
    uint32_t GreenMask() const override { return surface_->Format().green_mask; }
    uint32_t BlueMask() const override { return surface_->Format().blue_mask; }
    // Negative: the rows are stored bottom-up.
    int64_t Pitch() const override { return -surface_->Stride(); }
    uint32_t GetPixel(int x, int y) const override;
    void SetPixel(int x, int y, uint32_t pixel) override;
    int BlueShift() const override { return MaskShift(surface_->Format().blue_mask); }
    int GreenShift() const override { return MaskShift(surface_->Format().green_mask); }
    int RedShift() const override { return MaskShift(surface_->Format().red_mask); }
    int StorageBitCount() const override { return surface_->Format().StorageBits(); }
    void SetSize(int width, int height, int bits) override;
    uint8_t* LockPixels(int x, int y) override;
    const uint8_t* LockPixels(int x, int y) const override;
    uint32_t ColorToPixel(int32_t color) const override;
    void Assign(const TCustomDIBX& source) override;
    // Size 0 x 0; the buffer keeps 8 x 8 pixels.
    void Clear() override;
    void GetPaletteEntries(std::span<TPaletteEntry> out, int first) const override;
    void SetPaletteEntries(std::span<const TPaletteEntry> entries, int first) override;
    void Detach() override;

    // Shares the other surface's pixel memory (until either is detached) and size.
    void ShareFrom(const TDIBX& other);
    const TDIBSurface& Surface() const { return *surface_; }
    TDIBSurface& MutableSurface();

  private:
    std::shared_ptr<TDIBSurface> surface_;
};

}  // namespace kiso
