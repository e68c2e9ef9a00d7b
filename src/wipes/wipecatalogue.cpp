// CreateWipe: the catalogue of the 38 kinds with their default parameters.
#include <array>

#include "wipes/wipes.h"
#include "wipes/wipes_blinds.h"
#include "wipes/wipes_blocks.h"
#include "wipes/wipes_blurs.h"
#include "wipes/wipes_crack.h"
#include "wipes/wipes_fades.h"
#include "wipes/wipes_grids.h"
#include "wipes/wipes_mosaic.h"
#include "wipes/wipes_ripple.h"
#include "wipes/wipes_rules.h"
#include "wipes/wipes_sectors.h"
#include "wipes/wipes_slides.h"
#include "wipes/wipes_spot.h"
#include "wipes/wipes_twists.h"
#include "wipes/wipes_zooms.h"

namespace kiso {
namespace {

using TMake = std::unique_ptr<TCustomWipe> (*)(TCustomDIBX&, const TCustomDIBX&, const TCustomDIBX&,
                                               const TWipeEnvironment&);

// Each instantiation is a plain function matching TMake, so the catalogue can be a constant array
// of function pointers.
template <class K>
std::unique_ptr<TCustomWipe> Make(TCustomDIBX& frame, const TCustomDIBX& old_picture,
                                  const TCustomDIBX& new_picture,
                                  const TWipeEnvironment& environment) {
    return std::make_unique<K>(frame, old_picture, new_picture, environment);
}

// A kind's factory together with its defaults for parameters 0 and 1, which CreateWipe applies
// after construction.
struct TCatalogueEntry {
    TMake make;
    int32_t p0, p1;
};

// Entry kind - 1 belongs to kind number kind, as the trailing numbers show, so entries must stay
// in kind order, and the list must hold exactly kWipeKindCount of them.
const std::array<TCatalogueEntry, kWipeKindCount> kCatalogue = {{
    {Make<TWipeFade>, 0, 0},          // 1
    {Make<TWipeBlindH>, 20, 1},       // 2
    {Make<TWipeBlindV>, 20, 1},       // 3
    {Make<TWipeCurtainH>, 30, 1},     // 4
    {Make<TWipeCurtainV>, 30, 1},     // 5
    {Make<TWipeScrollH>, 0, 0},       // 6
    {Make<TWipeScrollV>, 0, 0},       // 7
    {Make<TWipeGrid>, 80, 30},        // 8
    {Make<TWipeGridH>, 80, 30},       // 9
    {Make<TWipeGridV>, 80, 30},       // 10
    {Make<TWipeDither>, 0, 0},        // 11
    {Make<TWipeWhite>, 0, 0},         // 12
    {Make<TWipeBlack>, 0, 0},         // 13
    {Make<TWipeFlash>, 0, 0},         // 14
    {Make<TWipeMosaic>, 0, 0},        // 15
    {Make<TWipeSudareH>, 0, 0},       // 16
    {Make<TWipeSudareV>, 0, 0},       // 17
    {Make<TWipeSpot>, 0, 0},          // 18
    {Make<TWipeShadow>, 0, 0},        // 19
    {Make<TWipeShadowWhite>, 0, 0},   // 20
    {Make<TWipeShadowBlack>, 0, 0},   // 21
    {Make<TWipeSmall>, 0, 0},         // 22
    {Make<TWipeBig>, 0, 0},           // 23
    {Make<TWipeRipple>, 5, 0},        // 24
    {Make<TWipeBlurWhite>, 0, 0},     // 25
    {Make<TWipeBlurBlack>, 0, 0},     // 26
    {Make<TWipeTwistH>, 0, 0},        // 27
    {Make<TWipeTwistV>, 0, 0},        // 28
    {Make<TWipeCrack>, 64, 3},        // 29
    {Make<TWipeZoomin>, 0, 0},        // 30
    {Make<TWipeClockhand>, 0, 0},     // 31
    {Make<TWipeRubberH>, 0, 0},       // 32
    {Make<TWipeRubberV>, 0, 0},       // 33
    {Make<TWipeFan>, 0, 0},           // 34
    {Make<TWipeWFan>, 0, 0},          // 35
    {Make<TWipeCircle>, 0, 0},        // 36
    {Make<TWipeBlockCoil>, 60, 0},    // 37
    {Make<TWipeBlockRandom>, 60, 0},  // 38
}};

// Width, height and bit count must all match; 15 and 16 bits count as different depths.
bool SameFrameFormat(const TCustomDIBX& a, const TCustomDIBX& b) {
    return a.Width() == b.Width() && a.Height() == b.Height() && a.GetBitCount() == b.GetBitCount();
}

}  // namespace

std::unique_ptr<TCustomWipe> CreateWipe(int kind, TCustomDIBX& frame,
                                        const TCustomDIBX& old_picture,
                                        const TCustomDIBX& new_picture,
                                        const TWipeEnvironment& environment) {
    // Kinds outside 1..kWipeKindCount give nullptr before any surface is looked at.
    if (kind < 1 || kind > kWipeKindCount) return nullptr;
    const int bits = frame.GetBitCount();
    // Only the frame's depth is checked against 15, 16 and 32; the pictures must match the frame,
    // so they share that depth.
    if ((bits != 15 && bits != 16 && bits != 32) || !SameFrameFormat(frame, old_picture) ||
        !SameFrameFormat(frame, new_picture))
        return nullptr;
    const TCatalogueEntry& entry = kCatalogue[static_cast<size_t>(kind - 1)];
    // The constructor only keeps the surfaces; preparing waits until the caller has set the
    // duration, the flags and the parameters.
    std::unique_ptr<TCustomWipe> wipe = entry.make(frame, old_picture, new_picture, environment);
    // SetParam is virtual, so each kind's own floors apply to the defaults: for a kind deriving
    // from TWipeMask, a default of 0 for parameter 0 is stored as 2.
    wipe->SetParam(0, entry.p0);
    wipe->SetParam(1, entry.p1);
    return wipe;
}

}  // namespace kiso
