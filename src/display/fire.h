#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "display/kitems.h"
#include "render/dibx.h"

namespace kiso {

// Kind 6: a heat-diffusion fire on an 8-bit buffer of its own size (PR_ORIGWIDTH x
// PR_ORIGHEIGHT), shown zoomed (PR_ZOOMX, PR_ZOOMY in 1/256) through a grey ramp: added to the
// screen at 100 %, stretched opaquely otherwise. It steps 25 times a second.
class TKisoFire : public TKisoControl {
  public:
    static constexpr int kDecayEntries = 1024;
    // The heat the source rows hold, the cold level drawn as nothing, and the step period.
    static constexpr uint8_t kSourceHeat = 254;
    static constexpr uint8_t kCold = 16;
    static constexpr int32_t kStepMs = 40;
    // The largest buffer a script or a save may ask for.
    static constexpr int64_t kMaxBufferPixels = int64_t{2048} * 2048;

    explicit TKisoFire(TKisoBaseList* owner);
    uint8_t Kind() const override { return LT_FIRE; }

    int32_t ZoomX() const override { return zoom_x_; }
    int32_t ZoomY() const override { return zoom_y_; }
    const TDIBX& HeatBuffer() const { return heat_; }
    const std::array<uint8_t, kDecayEntries>& DecayTable() const { return decay_; }
    double DecayDivisor() const { return decay_divisor_; }
    bool RestartPending() const { return restart_; }
    // The field the step subtracts: one value 0..8 per buffer pixel, row by row.
    std::vector<uint8_t>& Noise() { return noise_; }

    void SetDecay(double divisor);
    // New noise (drawn x + y * W order), offsets 0, the wrap and palette tables.
    void ResetFire();
    // One step of the diffusion; nothing for a buffer under 3 x 4.
    void FireStep();

    bool Update() override;
    bool GetProp(uint8_t id, TPropValue& value) const override;
    bool SetProp(uint8_t id, const TPropValue& value) override;
    void SaveToStream(TByteWriter& out) const override;
    void LoadFromStream(TByteReader& in, int32_t version) override;

  protected:
    void DrawSelf(TCustomDIBX& surface, const TRect& clip) override;

  private:
    void SetPower(int32_t power);
    void SetBufferSize(int32_t& field, int32_t value);
    void SetZoom(int32_t& field, int32_t value);
    void Resize();
    // The buffer at the stored size, cold; empty when the size cannot hold one.
    void MakeBuffer();
    // The grey ramp in the pixel format of the surface, made again when the format changes.
    const std::vector<uint32_t>& GreyTable(const TCustomDIBX& surface);

    int32_t power_ = 1;
    int32_t buffer_width_ = 0, buffer_height_ = 0;
    int32_t zoom_x_ = 256, zoom_y_ = 256;
    TDIBX heat_;
    std::vector<uint8_t> noise_;
    std::vector<int32_t> row_wrap_, column_wrap_;
    std::array<uint8_t, 256> palette_{};
    std::array<uint8_t, kDecayEntries> decay_{};
    double decay_divisor_ = 0;
    int32_t column_offset_ = 0, row_offset_ = 0;
    bool restart_ = true;
    bool paused_ = false;
    int32_t accumulator_ = 0;
    std::vector<uint32_t> grey_;
    int grey_bits_ = 0;
};

}  // namespace kiso
