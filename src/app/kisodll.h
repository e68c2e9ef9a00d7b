#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "media/kisoentries.h"
#include "medialib/kisolib.h"
#include "platform/dynlib.h"

namespace kiso {

// The media library libkiso.so, bound from the executable's folder when the player starts and
// released when it ends. The handle cells it is given live here.
class TKisoLibrary {
  public:
    static constexpr const char* kFileName = "libkiso.so";

    // Binds the library in `folder` (native, ending in '/'). A missing library, one of another
    // version, or one that lacks an entry point raises EKisoError with the message to show.
    static std::unique_ptr<TKisoLibrary> Load(const std::string& folder);
    ~TKisoLibrary();
    TKisoLibrary(const TKisoLibrary&) = delete;
    TKisoLibrary& operator=(const TKisoLibrary&) = delete;

    const TKisoEntries& Entries() const { return entries_; }

    // The window and panel handles the library draws video into; stored again after every
    // full-screen switch.
    void StoreHandles(void* main_window, void* panel);
    // The player's sound output, kept in the sound cell for the library's players.
    void StoreSoundDevice(const KisoSoundDevice* device) {
        sound_cell_ = const_cast<KisoSoundDevice*>(device);
    }
    // Media start: hands the library the cells and the stream callbacks, and lets streaming run
    // on the library's own thread.
    void Init();
    // After every media manager is gone.
    void Final();

  private:
    TKisoLibrary(std::unique_ptr<platform::TDynamicLibrary> library, TKisoEntries entries)
        : library_(std::move(library)), entries_(entries) {}

    std::unique_ptr<platform::TDynamicLibrary> library_;
    TKisoEntries entries_;
    bool initialised_ = false;
    void* main_window_cell_ = nullptr;
    void* panel_cell_ = nullptr;
    void* sound_cell_ = nullptr;
};

}  // namespace kiso
