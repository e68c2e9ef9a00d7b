// The update walk: a component destroyed by its own update, or one that destroys another, never
// makes the walk skip a component; components made during the walk get their turn in it.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "display/baselist.h"

namespace kiso::testing {
namespace {

// Records its updates; asks to be destroyed, releases another component or makes a new one
// when told to.
class TProbe : public TKisoComponent {
  public:
    TProbe(TKisoBaseList* owner, std::vector<int>& log, int id)
        : TKisoComponent(owner), log_(log), id_(id) {}
    uint8_t Kind() const override { return LT_TIMER; }
    bool Update() override {
        log_.push_back(id_);
        if (TKisoObject* other = Owner()->Resolve(release_)) Owner()->Release(*other);
        release_ = 0;
        if (spawn_) {
            spawn_ = false;
            Owner()->RegisterObject(std::make_unique<TProbe>(Owner(), log_, id_ * 10));
        }
        return destroy_;
    }

    bool destroy_ = false;
    bool spawn_ = false;
    int32_t release_ = 0;  // a handle: the other one may be gone by then

  private:
    std::vector<int>& log_;
    int id_;
};

TEST(UpdateWalk, ReleasesDuringTheWalkSkipNobody) {
    TKisoBaseList list;
    std::vector<int> log;
    std::vector<TProbe*> probes;
    for (int id = 1; id <= 4; ++id) {
        auto probe = std::make_unique<TProbe>(&list, log, id);
        probes.push_back(probe.get());
        list.RegisterObject(std::move(probe));
    }
    const int32_t first = probes[0]->Handle(), second = probes[1]->Handle();
    probes[0]->destroy_ = true;    // 1 goes away after its update
    probes[1]->release_ = first;   // already gone: nothing happens
    probes[1]->spawn_ = true;      // 20 is made during the walk
    probes[2]->release_ = second;  // 3 releases 2, which has had its turn
    list.Update();
    EXPECT_EQ(log, (std::vector<int>{1, 2, 3, 4, 20}));
    EXPECT_EQ(list.GetObjectCount(), 3);  // 3, 4 and 20

    log.clear();
    list.Update();
    EXPECT_EQ(log, (std::vector<int>{3, 4, 20}));
}

}  // namespace
}  // namespace kiso::testing
