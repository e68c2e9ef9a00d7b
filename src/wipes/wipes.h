#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/rands.h"
#include "base/rect.h"
#include "render/dibx.h"

namespace kiso {

// What transitions take from the engine around them.
struct TWipeEnvironment {
    // The bytes of a game file, through the virtual files; raises EKisoError when it is missing.
    // None: no rule image can be read.
    std::function<std::string(std::string_view name)> read_file;
    // The project's image parameter, the seed of scrambled rule images.
    int32_t image_param = 0;
    // The scripts' generator, which the crack and random-block kinds draw from, so that a seeded
    // run plays back the same. Not owned; none: a generator of the wipe's own, seeded 0.
    TScriptRandom* random = nullptr;
};

// A transition (wipe): mixes the old picture and the new one into the frame over a duration.
// The caller sets the duration, the reverse flag, the parameters and the rule image name,
// prepares it, then sets the elapsed time and steps it every frame until it reports done. Times
// are in the caller's unit (milliseconds for the flip, frames for films).
//
// The three surfaces have one size and one depth (CreateWipe sees to it) and outlive the wipe.
class TCustomWipe {
  public:
    // Kinds are made by CreateWipe, which checks the surfaces.
    TCustomWipe(TCustomDIBX& frame, const TCustomDIBX& old_picture, const TCustomDIBX& new_picture,
                const TWipeEnvironment& environment);
    virtual ~TCustomWipe() = default;
    TCustomWipe(const TCustomWipe&) = delete;
    TCustomWipe& operator=(const TCustomWipe&) = delete;

    void SetReverse(bool reverse) { reverse_ = reverse; }
    bool Reverse() const { return reverse_; }
    // Parameters 0 and 1; any other index reads 0 and is not stored.
    int32_t GetParam(int index) const;
    virtual void SetParam(int index, int32_t value);
    void SetRuleName(std::string name) { rule_name_ = std::move(name); }
    const std::string& RuleName() const { return rule_name_; }

    // Sets up the work state from the frame's size, the parameters and the reverse flag. Called
    // once before the first step; the first step prepares a wipe that was not prepared.
    void Prepare();
    // The step at the elapsed time: true once it has reached the duration, and then the frame is
    // left alone (the caller shows the new picture); otherwise the frame is composed. A wipe
    // whose surfaces were resized or changed depth since it was prepared is done as well.
    bool Step();

    int32_t Duration() const { return duration_; }
    void SetDuration(int32_t duration) { duration_ = duration; }
    int32_t Elapsed() const { return elapsed_; }
    void SetElapsed(int32_t elapsed) { elapsed_ = elapsed; }
    // The area composed by the last step (the whole frame); empty before the first.
    const TRect& LastRect() const { return last_rect_; }

  protected:
    virtual void OnPrepare() {}
    // One step at 0 <= t < T; the frame's clip covers the frame.
    virtual void Compose() = 0;

    bool Prepared() const { return prepared_; }
    int Width() const { return frame_.Width(); }
    int Height() const { return frame_.Height(); }
    // Stores parameter 0 or 1 as it is.
    void StoreParam(int index, int32_t value);
    // t, never below 0.
    int64_t Time() const { return elapsed_ > 0 ? elapsed_ : 0; }
    // scale * t / T, truncated: 0 at t = 0, below scale while t < T. The product is taken in 128
    // bits: script parameters can make scale itself large.
    int64_t Scaled(int64_t scale) const {
        return static_cast<int64_t>(static_cast<__int128>(scale) * Time() / duration_);
    }
    // t / T as a real.
    double Fraction() const { return static_cast<double>(Time()) / duration_; }
    // 0 <= r < n from the scripts' generator.
    int32_t Random(int32_t n);

    TCustomDIBX& frame_;
    const TCustomDIBX& old_;
    const TCustomDIBX& new_;
    TWipeEnvironment environment_;

  private:
    // Whether the three surfaces still have the size and depth the wipe was prepared for.
    bool SurfacesAsPrepared() const;

    bool reverse_ = false;
    std::string rule_name_;
    int32_t duration_ = 0;
    int32_t elapsed_ = 0;
    std::array<int32_t, 2> params_{};
    TRect last_rect_;
    bool prepared_ = false;
    // The frame's size and depth when the wipe was prepared.
    int prepared_width_ = 0, prepared_height_ = 0, prepared_bits_ = 0;
    TScriptRandom own_random_;
};

// The kinds driven by an 8-bit mask: each step works out the mask's level and, only when it
// changed, redraws the mask and composes the frame from it: the old picture where the mask is 0,
// the new one where it is 255, a blend with the mask value between. Mask rows repeat down the
// frame. (No two-level flag is kept: composing copies wherever the mask is 0 or 255 anyway.)
class TWipeMask : public TCustomWipe {
  public:
    // Parameter 0 is held at 2 or more, parameter 1 at 1 or more.
    void SetParam(int index, int32_t value) override;

    const TDIBX& Mask() const { return mask_; }

    using TCustomWipe::TCustomWipe;

  protected:
    // The mask is sized here, once the parameters are known, and starts all 0.
    void OnPrepare() final;
    void Compose() final;

    virtual void PrepareMask() {}
    // Redraws the mask for the current time; false when its level has not changed.
    virtual bool UpdateMask() = 0;
    // Rows of the mask; the frame's height by default.
    virtual int MaskHeight() const { return Height(); }

    // True, remembering the level, when it differs from the one drawn last.
    bool NewLevel(int64_t level);
    uint8_t* MaskRow(int y) { return mask_.LockPixels(0, y); }
    // Every value of the mask.
    void FillMask(uint8_t value);
    // A rectangle of the mask, cut to it.
    void FillMaskRect(const TRect& r, uint8_t value);

  private:
    TDIBX mask_{0, 0, 8};
    int64_t last_level_ = -1;
};

// Mask kinds whose columns each open at their own turn, kept in an order array: one mask row.
class TWipeOrderHMask : public TWipeMask {
  public:
    // Both parameters are held at 1 or more.
    void SetParam(int index, int32_t value) override;

    using TWipeMask::TWipeMask;

  protected:
    int MaskHeight() const override { return Height() > 0 ? 1 : 0; }
    // The turn of every column (int32: a byte would wrap for narrow blocks on wide frames).
    std::vector<int32_t> order_;
};

// The same with rows: a mask of the frame's size whose rows are each one value.
class TWipeOrderVMask : public TWipeMask {
  public:
    // Both parameters are held at 1 or more.
    void SetParam(int index, int32_t value) override;

    using TWipeMask::TWipeMask;

  protected:
    // The turn of every row.
    std::vector<int32_t> order_;
};

// The kind numbers of the catalogue.
inline constexpr int kWipeKindCount = 38;

// The wipe of kind 1..38 over the frame and the two pictures, with the catalogue's parameters
// set; none for any other kind, or when the three surfaces differ in size or depth or are not 15,
// 16 or 32 bits deep.
std::unique_ptr<TCustomWipe> CreateWipe(int kind, TCustomDIBX& frame,
                                        const TCustomDIBX& old_picture,
                                        const TCustomDIBX& new_picture,
                                        const TWipeEnvironment& environment = {});

}  // namespace kiso
