/*
 * Wraps a TFilmManager in the TMotionFilm interface so that one motion file can drive one control.
 * The constructor puts the manager into motion mode on the control's list and handle, and sets the
 * trace, before the stream is loaded. Any exception from LoadStream leaves the constructor, so
 * LoadControlFilm returns no film. The other members forward to the manager.
 */
#include "motion/controlfilm.h"

#include "display/kitems.h"
#include "motion/filmmanager.h"

namespace kiso {
namespace {

class TControlFilm final : public TMotionFilm {
  public:
    TControlFilm(TKisoControl& target, std::string_view name, std::string_view bytes,
                 std::function<void(std::string_view)> trace) {
        // Set before LoadStream, which starts with Clear and so already needs the base list.
        film_.SetMotionTarget(target.Owner(), target.Handle());
        film_.trace = std::move(trace);
        film_.LoadStream(bytes, name);
    }

    int32_t Duration() const override { return film_.Duration(); }
    int32_t LoopStart() const override { return film_.LoopStart; }
    bool Relative() const override { return film_.Relative != 0; }
    void SetPlacement(int32_t x, int32_t y) override { film_.SetPlacement(x, y); }
    int32_t CurrentFrame() const override { return film_.CurrentFrame(); }
    void Seek(int32_t frame) override { film_.Seek(frame); }
    // Re-targets the loaded tracks to another control without reading the file again.
    void Bind(TKisoControl& target) override {
        film_.SetMotionTarget(target.Owner(), target.Handle());
    }

  private:
    TFilmManager film_;
};

}  // namespace

std::unique_ptr<TMotionFilm> LoadControlFilm(TKisoControl& target, std::string_view name,
                                             std::string_view bytes,
                                             std::function<void(std::string_view)> trace) {
    // Exceptions from the load propagate out of make_unique unchanged.
    return std::make_unique<TControlFilm>(target, name, bytes, std::move(trace));
}

}  // namespace kiso
