#pragma once

// What the tests of buttons, menus, sliders and gauges share: a base list of 320 x 240 with an
// image cache over pictures made in memory, the box font's glyph cache (every pixel of a caption is
// known), a clock, input fed a frame at a time as the window feeds it, and the event queue read
// as a log.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/errors.h"
#include "display/baselist.h"
#include "display/imagecontext.h"
#include "display_helpers.h"
#include "platform/boxfont.h"
#include "render/brimwriter.h"
#include "support/le_bytes.h"
#include "text/fontpixels.h"
#include "text/kswords.h"

namespace kiso::testing {

// A picture of flat cells side by side, each w x h in its own pixel value (0x00RRGGBB); one frame
// per delay, later frames with every cell's value plus 0x010101 per frame.
inline std::string CellStrip(std::initializer_list<uint32_t> cells, int w, int h,
                             std::initializer_list<int32_t> delays = {100}) {
    TBrimFrameList list;
    uint32_t step = 0;
    for (int32_t delay : delays) {
        auto frame = std::make_unique<TBrimFrame>();
        frame->delay = delay;
        frame->picture = std::make_unique<TDIBX>(w * static_cast<int>(cells.size()), h, 32);
        int x0 = 0;
        for (uint32_t pixel : cells) {
            for (int y = 0; y < h; ++y) {
                for (int x = 0; x < w; ++x)
                    frame->picture->SetPixel(x0 + x, y, pixel + step);
            }
            x0 += w;
        }
        list.AddFrame(std::move(frame));
        step += 0x010101;
    }
    return WriteBrim(list);
}

class ControlsTest : public ::testing::Test {
  public:
    static constexpr uint32_t kBackground = 0x40A0C8;

  protected:
    static constexpr int32_t kScreenWidth = 320;
    static constexpr int32_t kScreenHeight = 240;

    ControlsTest()
        : cache_(
              [this](std::string_view name) {
                  const auto it = files_.find(std::string(name));
                  if (it == files_.end()) throw EKisoError("missing " + std::string(name));
                  return it->second;
              },
              0) {
        text_.glyphs = &glyphs_;
        context_.cache = &cache_;
        context_.text = &text_;
        context_.tick_count = 1000;
        TImageContext::Attach(list_.get(), &context_);
        list_->SetSize(kScreenWidth, kScreenHeight);
        list_->select = [this](std::string_view text, int32_t index) {
            log_.push_back("select " + std::string(text) + "," + std::to_string(index));
        };
        surface_.SetSize(kScreenWidth, kScreenHeight, 32);
        surface_.Fill(kBackground);
    }
    // The components go before the caches their pictures and glyphs come from.
    ~ControlsTest() override { list_.reset(); }

    // A registered control of the kind in the active base.
    template <class T>
    T& Make(uint8_t kind, const char* name, TKisoControl* parent = nullptr) {
        TKisoControl& control =
            NewControl(*list_, kind, name, parent ? parent : &list_->ActiveBase());
        return dynamic_cast<T&>(control);
    }

    // One frame as the engine runs it: the clock moves, the input step, the interpreter takes
    // the events (their handlers end at once), then the update.
    void Frame(int32_t ms = 15) {
        context_.frame_elapsed_ms = ms;
        context_.tick_count += ms;
        list_->ProcessInput(ms);
        TakeEvents();
        list_->Update();
    }

    // The queue into the log as "NAME EVENT args" lines (EVENT without "PR_ON"), emptied.
    void TakeEvents() {
        for (const TTimerData& e : list_->Events().Entries()) {
            const TKisoObject* object = list_->Resolve(e.component);
            std::string line = (object ? object->Name() : std::string("-")) + " " +
                               std::string(PropInfo(e.id).constant).substr(5);
            for (size_t i = 0; i < e.arguments.size(); ++i)
                line += (i == 0 ? " " : ",") + e.arguments[i];
            log_.push_back(line);
        }
        list_->Events().Clear();
    }

    // The pointer to (x, y) and a click there, over frames of 15 ms.
    void Click(int32_t x, int32_t y) {
        list_->MouseMoveTo(x, y);
        Frame();
        list_->MouseDown(0);
        Frame();
        list_->MouseUp();
        Frame();
    }

    // A key pushed and let go within one frame, as a tap.
    void Tap(int32_t key) {
        list_->SetKeyState(key, true);
        list_->SetKeyPushed(key);
        Frame();
        list_->SetKeyState(key, false);
    }

    // What the events and the selections logged so far, the queue taken first; emptied.
    std::vector<std::string> Drain() {
        TakeEvents();
        std::vector<std::string> out = std::move(log_);
        log_.clear();
        return out;
    }

    void Redraw(TKisoControl& control) {
        surface_.Fill(kBackground);
        control.Draw(surface_);
    }

    uint32_t Pixel(int x, int y) const { return surface_.GetPixel(x, y) & 0xFFFFFF; }

    std::string Save(const TKisoObject& object) const {
        std::string out;
        TByteWriter writer(out);
        object.SaveToStream(writer);
        return out;
    }

    // A control of the kind read from a block, with nothing left over.
    TKisoControl& Load(uint8_t kind, const std::string& bytes, int32_t version) {
        TKisoControl& control = NewControl(*list_, kind, "loaded", &list_->ActiveBase());
        TByteReader in(bytes, "save.dat");
        control.LoadFromStream(in, version);
        EXPECT_EQ(in.Remaining(), 0u) << "version " << version;
        return control;
    }

    platform::TBoxFont font_;
    TFontPixelManager glyphs_{&font_};
    TTextContext text_;
    std::map<std::string, std::string> files_;
    TBrimMan cache_;
    TImageContext context_;
    std::unique_ptr<TKisoBaseList> list_ = std::make_unique<TKisoBaseList>();
    TDIBX surface_;
    std::vector<std::string> log_;
};

// A label list record of that version: quality 3, no outline or shadow, size 12, face "Box",
// white, the metrics record empty.
inline void PutLabelSettings(test::Bytes& b, int32_t version, int32_t alpha = 255) {
    b.I32(3).I32(0).I32(alpha).I32(12).Str("Box").I32(0xFFFFFF).I32(0).U8(0);
    b.out.append(212, '\0');
    if (version >= 122) b.I32(0).I32(0);
}

}  // namespace kiso::testing
