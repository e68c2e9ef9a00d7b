// Creation lists: the identifiers are visited in the fixed order, an expression that gives
// nothing takes the table's fallback, the parent is looked up as a container, and the extra
// offsets are never set by a list.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

#include "display/baselist.h"
#include "display_helpers.h"
#include "expr/values.h"

namespace kiso::testing {
namespace {

// A list of values by identifier; nullptr stands for an expression that gave nothing.
class TList {
  public:
    TList& Int(uint8_t id, int32_t v) {
        auto p = NewParam(PT_INT);
        p->SetInt(v);
        values_[id] = std::move(p);
        return *this;
    }
    TList& Str(uint8_t id, std::string_view v) {
        auto p = NewParam(PT_STR);
        p->SetStr(v);
        values_[id] = std::move(p);
        return *this;
    }
    TList& Nothing(uint8_t id) {
        values_[id] = nullptr;
        return *this;
    }
    void ApplyTo(TKisoObject& object) {
        ApplyProperties(object, [this](uint8_t id) -> std::optional<const TCustomParam*> {
            const auto it = values_.find(id);
            if (it == values_.end()) return std::nullopt;
            asked.push_back(id);
            return it->second.get();
        });
    }
    std::vector<uint8_t> asked;

  private:
    std::map<uint8_t, std::unique_ptr<TCustomParam>> values_;
};

TEST(ApplyProperties, OrderFallbacksParentAndSkippedIdentifiers) {
    TKisoBaseList list;
    list.SetSize(64, 48);
    TKisoControl& holder = NewControl(list, LT_BOX, "holder", &list.ActiveBase());
    TKisoObject& box = *list.CreateComponent(LT_BOX);
    TList values;
    values.Int(PR_LEFT, 5)
        .Str(PR_PARENT, "holder")
        .Nothing(PR_COLOR)
        .Int(PR_PLUSX, 9)
        .Str(PR_NAME, "box")
        .Int(PR_WIDTH, 20)
        .Int(PR_FONTSTYLE, 0x1F)
        .Int(PR_ALPHA, 128);
    values.ApplyTo(box);
    EXPECT_EQ(values.asked, (std::vector<uint8_t>{PR_NAME, PR_PARENT, PR_WIDTH, PR_LEFT, PR_COLOR,
                                                  PR_ALPHA, PR_FONTSTYLE}));
    EXPECT_EQ(box.Name(), "box");
    EXPECT_EQ(box.AsControl()->Parent(), &holder);
    EXPECT_EQ(GetInt(box, PR_LEFT), 5);
    EXPECT_EQ(GetInt(box, PR_COLOR), -1);  // the fallback, not the control's initial 0
    EXPECT_EQ(GetInt(box, PR_PLUSX), 0);
    EXPECT_EQ(GetInt(box, PR_ALPHA), 128);

    // A container name that matches nothing, or none at all, puts the control on the active base.
    TKisoObject& other = *list.CreateComponent(LT_IMAGES);
    TList unknown;
    unknown.Str(PR_PARENT, "nowhere");
    unknown.ApplyTo(other);
    EXPECT_EQ(other.AsControl()->Parent(), &list.ActiveBase());
    TKisoObject& third = *list.CreateComponent(LT_IMAGES);
    TList none;
    none.Nothing(PR_PARENT);
    none.ApplyTo(third);
    EXPECT_EQ(third.AsControl()->Parent(), &list.ActiveBase());
    // Without a parent entry a control stays outside every base.
    TKisoObject& loose = *list.CreateComponent(LT_IMAGES);
    TList empty;
    empty.ApplyTo(loose);
    EXPECT_EQ(loose.AsControl()->Parent(), nullptr);
}

}  // namespace
}  // namespace kiso::testing
