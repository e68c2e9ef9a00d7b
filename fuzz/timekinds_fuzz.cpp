// Save blocks of the kinds that run in time (sound, timer, property motion, HTTP request) with
// media items and a target to move: any bytes either load or raise EKisoError; what loads runs a
// few frames and writes back a block that loads again. A reload may settle what frames changed
// (a finished sound has no item, so no position); from then on the block is stable.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "component_blocks.h"
#include "display/baselist.h"
#include "display/imagecontext.h"
#include "media/mediaitems.h"

namespace {

using namespace kiso;

// An item that keeps what it is told and is at its end when placed at or past its length.
class TStubItem final : public TDMediaItem {
  public:
    using TDMediaItem::TDMediaItem;
    bool GetAutoRepeat() override { return repeat_; }
    void SetAutoRepeat(bool repeat) override { repeat_ = repeat; }
    int32_t GetVolume() override { return volume_; }
    void SetVolume(int32_t volume) override { volume_ = volume; }
    int32_t GetPosition() override { return position_; }
    void SetPosition(int32_t ms) override {
        position_ = ms < 0 ? 0 : ms;
        ClearEndReport();
    }
    int32_t GetLength() override { return 4000; }
    bool IsEnd() override { return ReportEnd(AtEnd()); }
    bool IsPlaying() override { return playing_ && !paused_; }
    bool IsPaused() override { return paused_; }
    void Play() override {
        playing_ = true;
        paused_ = false;
    }
    void Pause() override { paused_ = true; }

  protected:
    bool AtEnd() override { return position_ >= 4000; }

  private:
    bool repeat_ = false, playing_ = false, paused_ = false;
    int32_t volume_ = 0, position_ = 0;
};

class TStubManager final : public TMediaManager {
  public:
    TDMediaItem* Add() { return Adopt(std::make_unique<TStubItem>(*this)); }
};

struct Engine {
    TStubManager media;
    TImageContext context;
    TKisoBaseList list;

    Engine() {
        context.frame_elapsed_ms = 15;
        context.add_media = [this](std::string_view name) -> TDMediaItem* {
            return name.empty() ? nullptr : media.Add();
        };
        context.ensure_file = [](std::string_view name) { return name.size() % 2 == 0; };
        TImageContext::Attach(&list, &context);
        list.SetSize(64, 48);
        TKisoObject* box = list.CreateComponent(LT_BOX);
        box->SetName("box");
        box->AsControl()->SetParent(&list.ActiveBase());
    }

    TKisoObject* Load(uint8_t kind, const std::string& bytes, int32_t version) {
        return fuzz::LoadComponent(list, kind, bytes, version, false);
    }
};

using fuzz::SaveOf;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    // The first byte picks the save version, so every gate is reached; the second the kind.
    const int32_t version = 100 + data[0] % 40;
    constexpr uint8_t kKinds[] = {LT_SOUND, LT_TIMER, LT_PROPMOTION, LT_HTTP};
    const uint8_t kind = kKinds[data[1] % 4];
    const std::string bytes(reinterpret_cast<const char*>(data + 2), size - 2);
    Engine engine;
    TKisoObject* object = engine.Load(kind, bytes, version);
    if (!object) return 0;
    const int32_t handle = object->Handle();
    for (int frame = 0; frame < 4 && engine.list.Resolve(handle); ++frame) {
        engine.context.tick_count += 15;
        engine.list.Update();
    }
    // Released, or a sound fading out under its system name: a save would not hold it.
    if (!engine.list.Resolve(handle) || object->IsSystem()) return 0;
    TKisoObject* settled = engine.Load(kind, SaveOf(*object), 138);
    if (!settled) std::abort();
    if (settled->IsSystem()) return 0;
    const std::string saved = SaveOf(*settled);
    TKisoObject* again = engine.Load(kind, saved, 138);
    if (!again || SaveOf(*again) != saved) std::abort();
    return 0;
}
