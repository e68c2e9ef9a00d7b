// Screen positions: the anchor (flipped and zoomed), positions that follow the zoom, the parent's
// scroll and the extra offset, and a picture placed inside a zoomed picture of the same zoom.
#include <gtest/gtest.h>

#include "display/baselist.h"
#include "display/kitemex.h"
#include "display_helpers.h"
#include "render/dibx.h"

namespace kiso::testing {
namespace {

// An image control with a picture of its own, as image kinds have.
class TPictured : public TKisoStoredControl {
  public:
    TPictured(TKisoBaseList* owner, int picture_width) : TKisoStoredControl(owner, LT_IMAGES) {
        picture_.SetSize(picture_width, 10, 32);
    }
    const TCustomDIBX* PictureSurface() const override { return &picture_; }

  private:
    TDIBX picture_;
};

TEST(Geometry, AnchorZoomAndParent) {
    TKisoBaseList list;
    list.SetSize(640, 480);
    TKisoControl& frame = NewControl(list, LT_TILE, "frame", &list.ActiveBase(), 100, 50, 200, 100);
    SetInt(frame, PR_SCROLLX, 30);
    ASSERT_EQ(frame.ScrollX(), 30);
    // A caption keeps the size it is given (pictures take theirs from their source).
    TKisoControl& image = NewControl(list, LT_LABEL, "image", &frame, 40, 0, 64, 32);
    SetInt(image, PR_OFFSETX, 10);
    SetInt(image, PR_PLUSX, 3);
    // parent 100 - scroll 30 + left 40 - anchor 10 + plus 3
    EXPECT_EQ(image.GetScreenLeft(), 103);
    SetInt(image, PR_FLIPH, 1);  // the anchor is counted from the other edge: 64 - 10 - 1
    EXPECT_EQ(image.GetScreenLeft(), 70 + 40 - 53 + 3);
    SetInt(image, PR_FLIPH, 0);
    SetInt(image, PR_ZOOMX, 128);  // the anchor scales with the zoom; the position does not
    EXPECT_EQ(image.GetScreenLeft(), 70 + 40 - 5 + 3);
    SetInt(image, PR_POSZOOMED, 1);  // now it does too
    EXPECT_EQ(image.GetScreenLeft(), 70 + 20 - 5 + 3);
    EXPECT_EQ(image.GetLocalLeft(), 20 - 5 + 3);
}

TEST(Geometry, APictureInAZoomedPictureFollowsItsPixels) {
    TKisoBaseList list;
    list.SetSize(640, 480);
    // The parent shows its 200-pixel picture at half size in 100 pixels.
    auto parent_owned = std::make_unique<TPictured>(&list, 200);
    TPictured& parent = *parent_owned;
    list.RegisterObject(std::move(parent_owned));
    parent.SetParent(&list.ActiveBase());
    SetInt(parent, PR_LEFT, 10);
    SetInt(parent, PR_WIDTH, 100);
    SetInt(parent, PR_ZOOMX, 128);
    auto child_owned = std::make_unique<TPictured>(&list, 16);
    TPictured& child = *child_owned;
    list.RegisterObject(std::move(child_owned));
    child.SetParent(&parent);
    SetInt(child, PR_ZOOMX, 128);
    SetInt(child, PR_POSZOOMED, 1);
    SetInt(child, PR_PLUSX, 1);
    struct Case {
        int32_t left, offset;
        bool flip;
        int32_t screen;
    } cases[] = {
        {40, 0, false, 10 + 20 + 1},   // 40 picture pixels are 20 screen pixels
        {41, 0, false, 10 + 21 + 1},   // a half rounds up
        {43, 2, false, 10 + 21 + 1},   // the offset is in picture pixels too
        {40, 0, true, 10 + 72 + 1},    // from the right: (200 + 0 - 40 - 16) / 2
        {-41, 0, false, 10 - 20 + 1},  // negative positions are cut towards zero
    };
    for (const Case& c : cases) {
        SetInt(child, PR_LEFT, c.left);
        SetInt(child, PR_OFFSETX, c.offset);
        SetInt(child, PR_FLIPH, c.flip ? 1 : 0);
        EXPECT_EQ(child.GetScreenLeft(), c.screen) << c.left << " " << c.offset << " " << c.flip;
    }
    // Another zoom, or a parent without a size, falls back to the plain rule.
    SetInt(child, PR_FLIPH, 0);
    SetInt(child, PR_OFFSETX, 0);
    SetInt(child, PR_LEFT, 40);
    SetInt(child, PR_ZOOMX, 256);
    EXPECT_EQ(child.GetScreenLeft(), 10 + 40 + 1);
    SetInt(child, PR_ZOOMX, 128);
    SetInt(parent, PR_WIDTH, 0);
    EXPECT_EQ(child.GetScreenLeft(), 10 + 20 + 1);
}

}  // namespace
}  // namespace kiso::testing
