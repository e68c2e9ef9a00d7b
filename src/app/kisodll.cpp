/*
 * Opens libkiso.so and checks its version. It then binds each entry point listed by
 * KISO_LIBRARY_ENTRIES and stops at the first failure with a Shift-JIS message. Init hands the
 * library the addresses of the three handle cells, so values stored in them later are in the cells
 * the library was given. Final runs again from the destructor.
 */
#include "app/kisodll.h"

#include "app/mediastreams.h"
#include "base/cp932.h"
#include "base/errors.h"

namespace kiso {
namespace {

// The Ogg manager streams on the library's own thread, and the library starts with its option
// off: both are fixed.
constexpr bool kOggThread = true;
constexpr bool kLibraryOption = false;

// EKisoError carries CP932 text, so the UTF-8 source text is converted here, and
// ReportStartFailure converts it back for display.
[[noreturn]] void Refuse(const std::string& message_utf8) {
    throw EKisoError(Utf8ToCp932(message_utf8));
}

template <typename TPointer>
bool Bind(const platform::TDynamicLibrary& library, const char* name, TPointer& pointer) {
    pointer = reinterpret_cast<TPointer>(library.Symbol(name));
    return pointer != nullptr;
}

}  // namespace

std::unique_ptr<TKisoLibrary> TKisoLibrary::Load(const std::string& folder) {
    std::string error;
    auto library = platform::TDynamicLibrary::Open(folder + kFileName, error);
    if (!library) Refuse(std::string(kFileName) + "\r\nファイルがありません");
    TKisoEntries entries;
    // The version is checked before any other entry is bound, so a library of another version gets
    // the version message rather than a missing-entry one.
    if (!Bind(*library, "kisoVersion", entries.kisoVersion) ||
        entries.kisoVersion() != kKisoLibraryVersion) {
        Refuse(std::string(kFileName) + "のバージョンがあいません");
    }
    // An entry point left unbound would crash at its first call, long after the start.
#define KISO_BIND_ENTRY(result, name, parameters)                       \
    if (!Bind(*library, #name, entries.name)) {                         \
        Refuse(std::string(kFileName) + "に" + #name + "がありません"); \
    }
    KISO_LIBRARY_ENTRIES(KISO_BIND_ENTRY)
#undef KISO_BIND_ENTRY
    return std::unique_ptr<TKisoLibrary>(new TKisoLibrary(std::move(library), entries));
}

TKisoLibrary::~TKisoLibrary() {
    Final();
}

void TKisoLibrary::StoreHandles(void* main_window, void* panel) {
    main_window_cell_ = main_window;
    panel_cell_ = panel;
}

void TKisoLibrary::Init() {
    // The cells are passed by address, not by value. The same KeepFpuState callback fills both FPU
    // slots.
    entries_.kisoInit(&main_window_cell_, &panel_cell_, nullptr, &sound_cell_, &FreeMediaObject,
                      &ReadMediaStream, &GetMediaStreamPos, &SetMediaStreamPos, &KeepFpuState,
                      &KeepFpuState, ToKisoBool(kLibraryOption));
    entries_.kisoOggmanSetUseThread(ToKisoBool(kOggThread));
    initialised_ = true;
}

void TKisoLibrary::Final() {
    // Final can run both directly and from the destructor, and this flag makes the second call do
    // nothing.
    if (!initialised_) return;
    entries_.kisoFinal();
    initialised_ = false;
}

}  // namespace kiso
