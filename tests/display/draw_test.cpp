// Drawing only what changed gives the same picture as drawing everything: random trees of
// controls, changed at random, drawn incrementally and compared with a full redraw.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "display/baselist.h"
#include "display/kitemex.h"
#include "display/kitems.h"
#include "display_helpers.h"
#include "render/dibx.h"

namespace kiso {
namespace {

using testing::SetInt;

// Fills its screen rectangle with its PR_COLOR, within the clip it is given, so that its place
// in the tree shows in the picture. Built outside the factory, so it is never registered.
class TPainter : public TKisoStoredControl {
  public:
    explicit TPainter(TKisoBaseList* owner) : TKisoStoredControl(owner, LT_BOX) {}

  protected:
    void DrawSelf(TCustomDIBX& surface, const TRect& clip) override {
        if (Color() < 0) return;
        const TRect r = Intersect(GetScreenRect(), clip);
        if (!IsEmpty(r)) surface.FillRect(r, surface.ColorToPixel(Color()));
    }
};

constexpr int kWidth = 128;
constexpr int kHeight = 96;

// The first pixel where the two surfaces differ, as text; "" when none does.
std::string FirstDifference(const TCustomDIBX& a, const TCustomDIBX& b) {
    for (int y = 0; y < kHeight; ++y) {
        if (std::memcmp(a.LockPixels(0, y), b.LockPixels(0, y), kWidth * 4) == 0) continue;
        for (int x = 0; x < kWidth; ++x) {
            if (a.GetPixel(x, y) != b.GetPixel(x, y)) {
                return "pixel " + std::to_string(x) + "," + std::to_string(y) + ": " +
                       std::to_string(a.GetPixel(x, y)) + " drawn, " +
                       std::to_string(b.GetPixel(x, y)) + " expected";
            }
        }
    }
    return "";
}

class RandomScene {
  public:
    explicit RandomScene(uint32_t seed) : rng_(seed) {
        frame_.SetSize(kWidth, kHeight, 32);
        list_.SetSize(kWidth, kHeight);
        list_.SetFrameSurface(&frame_);
        SetInt(list_.Base(0), PR_COLOR, 0x102030);
        SetInt(list_.Base(1), PR_COLOR, 0x302010);
        for (int i = 0; i < 20; ++i)
            Create();
    }

    ~RandomScene() {
        // The painters are freed after the list: no link between them may outlast it.
        for (auto& painter : painters_)
            painter->DetachFromParent();
    }

    // Some random changes, then the frame's update and an incremental draw.
    void Tick() {
        const int changes = Pick(1, 2);
        for (int i = 0; i < changes; ++i)
            Change();
        list_.Update();
        list_.Draw();
        list_.ClearDirty();
    }

    // Both layers drawn again in full, compared with what the incremental draws left.
    std::string Compare() {
        TDIBX full;
        full.SetSize(kWidth, kHeight, 32);
        TKisoBase& back = list_.BackBase();
        TDIBX back_drawn;
        back_drawn.SetSize(kWidth, kHeight, 32);
        back_drawn.Assign(back.OwnSurface());
        list_.SetFrameSurface(&full);
        list_.Base(0).InvalidateAll();
        list_.Base(1).InvalidateAll();
        list_.Draw();
        list_.ClearDirty();
        list_.SetFrameSurface(&frame_);
        std::string diff = FirstDifference(frame_, full);
        if (!diff.empty()) return "front layer, " + diff;
        diff = FirstDifference(back_drawn, back.OwnSurface());
        if (!diff.empty()) return "back layer, " + diff;
        return "";
    }

  private:
    int Pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng_); }

    int32_t Colour() {
        static constexpr int32_t kColours[] = {-1,       0x0000FF, 0x00FF00, 0xFF0000,
                                               0x808080, 0xFFFFFF, 0x00FFFF, 0xFF00FF};
        return kColours[Pick(0, std::size(kColours) - 1)];
    }

    // The registered controls, then (unless registered_only) the painters.
    std::vector<TKisoControl*> Nodes(bool registered_only = false) {
        std::vector<TKisoControl*> nodes;
        for (TKisoObject* object : list_.Objects()) {
            if (TKisoControl* control = object->AsControl()) nodes.push_back(control);
        }
        if (registered_only && !nodes.empty()) return nodes;
        for (auto& painter : painters_)
            nodes.push_back(painter.get());
        return nodes;
    }

    TKisoControl* AnyOf(const std::vector<TKisoControl*>& nodes) {
        return nodes[static_cast<size_t>(Pick(0, static_cast<int>(nodes.size()) - 1))];
    }

    // A parent for a node: a base (mostly the front one), none or another node.
    TKisoControl* Container() {
        const int roll = Pick(0, 19);
        if (roll < 8) return &list_.ActiveBase();
        if (roll < 10) return &list_.BackBase();
        if (roll == 10) return nullptr;
        // Registered controls often, so that releasing them takes painted children along.
        return AnyOf(Nodes(roll < 15));
    }

    void Create() {
        TKisoControl* control;
        const int roll = Pick(0, 9);
        if (roll < 5) {
            painters_.push_back(std::make_unique<TPainter>(&list_));
            control = painters_.back().get();
        } else {
            control = list_.CreateComponent(Pick(0, 4) == 0 ? LT_CABINET : LT_BOX)->AsControl();
        }
        control->SetParent(Container());
        Place(*control);
        control->SetWidth(Pick(0, 50));
        control->SetHeight(Pick(0, 50));
        SetInt(*control, PR_COLOR, Colour());
    }

    // Somewhere around the parent, so that most children show.
    void Place(TKisoControl& c) {
        const TKisoControl* parent = c.Parent();
        const bool wide = !parent || parent->IsBase();
        c.SetLeft(Pick(-10, wide ? kWidth - 5 : std::max(parent->Width(), 5)));
        c.SetTop(Pick(-10, wide ? kHeight - 5 : std::max(parent->Height(), 5)));
    }

    void Change() {
        const std::vector<TKisoControl*> nodes = Nodes();
        TKisoControl& c = *AnyOf(nodes);
        switch (Pick(0, 15)) {
            case 0:
                Place(c);
                break;
            case 1:
                if (Pick(0, 2) != 0) c.SetWidth(Pick(-5, 60));
                if (Pick(0, 2) != 0) c.SetHeight(Pick(-5, 60));
                break;
            case 2:
                SetInt(c, Pick(0, 1) ? PR_OFFSETX : PR_OFFSETY, Pick(-8, 8));
                break;
            case 3:
                SetInt(c, PR_COLOR, Colour());
                break;
            case 4:
                SetInt(c, PR_VISIBLE, Pick(0, 4) != 0);
                break;
            case 5:
                SetInt(c, PR_PRIORITY, Pick(-3, 3));
                break;
            case 6:
                c.SetPriorityBump(Pick(-3, 3));
                break;
            case 7:
                c.SetParent(Container());
                break;
            case 8:
                SetInt(c, PR_CLIPLEFT, Pick(-5, 30));
                SetInt(c, PR_CLIPTOP, Pick(-5, 30));
                SetInt(c, PR_CLIPWIDTH, Pick(-2, 40));
                SetInt(c, PR_CLIPHEIGHT, Pick(-2, 40));
                break;
            case 9:
                SetInt(c, Pick(0, 1) ? PR_PLUSX : PR_PLUSY, Pick(-6, 6));
                break;
            case 10: {
                // Registered controls go through the list, taking what they hold with them;
                // painters can only be taken out.
                TKisoControl& r = Pick(0, 1) ? *AnyOf(Nodes(true)) : c;
                if (!list_.IsRegistered(&r))
                    r.SetParent(nullptr);
                else if (Pick(0, 1))
                    list_.Release(r);
                else
                    list_.ScheduleRelease(r);
                break;
            }
            case 11:
                if (nodes.size() < 60) Create();
                break;
            case 12:
                if (Pick(0, 5) == 0) list_.SetActiveBase(list_.Active() ^ 1);
                break;
            case 13:
                SetInt(list_.Base(Pick(0, 1)), PR_COLOR, Colour() & 0xFFFFFF);
                break;
            default:
                c.SetParent(Pick(0, 1) ? &list_.ActiveBase() : Container());
                break;
        }
    }

    std::mt19937 rng_;
    TDIBX frame_;
    std::vector<std::unique_ptr<TPainter>> painters_;
    TKisoBaseList list_;
};

TEST(IncrementalDraw, EqualsAFullRedrawAfterRandomChanges) {
    for (uint32_t seed = 1; seed <= 6; ++seed) {
        RandomScene scene(seed);
        for (int tick = 0; tick < 300; ++tick) {
            scene.Tick();
            const std::string diff = scene.Compare();
            ASSERT_EQ(diff, "") << "seed " << seed << ", tick " << tick;
        }
    }
}

}  // namespace
}  // namespace kiso
