// The component tree of save files: any bytes either load or raise EKisoError and leave an empty
// tree; what loads runs a frame of input, update and drawing, and writes back a block that loads
// again.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/errors.h"
#include "display/baselist.h"

namespace {

std::string SaveOf(const kiso::TKisoBaseList& list) {
    std::string bytes;
    kiso::TByteWriter out(bytes);
    list.SaveToStream(out);
    return bytes;
}

// The block of a list loaded from bytes and saved again.
std::string SaveAndReload(const std::string& bytes) {
    kiso::TKisoBaseList list;
    kiso::TByteReader in(bytes, "save.dat");
    list.LoadFromStream(in, 138);
    return SaveOf(list);
}

std::string SaveAndReload(const kiso::TKisoBaseList& list) {
    return SaveAndReload(SaveOf(list));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace kiso;
    if (size < 1) return 0;
    // The first byte picks the save version, so every gate is reached.
    const int32_t version = 100 + data[0] % 40;
    const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    TKisoBaseList list;
    list.SetSize(64, 48);
    TByteReader in(bytes, "save.dat");
    try {
        list.LoadFromStream(in, version);
    } catch (const EKisoError&) {
        if (list.GetObjectCount() != 0) std::abort();
        return 0;
    }
    TDIBX frame;
    frame.SetSize(list.Width(), list.Height(), 32);
    list.SetFrameSurface(&frame);
    list.MouseMoveTo(10, 10);
    list.ProcessInput(15);
    list.Update();
    list.Draw();
    // A save drops what save data never holds (system-named components, and the focus or event
    // references to them), so the first reload may lose those; from then on the block is stable.
    const std::string saved = SaveAndReload(list);
    if (SaveAndReload(saved) != saved) std::abort();
    return 0;
}
