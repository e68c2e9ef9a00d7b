/*
 * Tests TKisoLibrary::Load against the built media library found through KISO_BIN_DIR, and against
 * fake libraries that have the wrong version or lack an entry. Refusal messages come back in CP932
 * and are compared after conversion to UTF-8.
 */
#include "app/kisodll.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "base/cp932.h"
#include "base/errors.h"

namespace kiso {
namespace {

// Falls back to the current folder when KISO_BIN_DIR is unset. Every folder passed to Load here
// ends in a slash.
std::string BinFolder() {
    const char* bin = std::getenv("KISO_BIN_DIR");
    return std::string(bin ? bin : ".") + "/";
}

// The message Load refuses a library with, in UTF-8.
std::string Refusal(const std::string& folder) {
    // Load is expected to throw here; a library that loads returns the marker "(loaded)", so the
    // comparison fails and shows why.
    try {
        TKisoLibrary::Load(folder);
    } catch (const EKisoError& e) {
        return Cp932ToUtf8(e.what());
    }
    return "(loaded)";
}

TEST(KisoLibrary, BindsEveryEntryOfTheBuiltLibrary) {
    auto library = TKisoLibrary::Load(BinFolder());
    const TKisoEntries& entries = library->Entries();
    EXPECT_EQ(entries.kisoVersion(), 108);
    // The library gets null handles and is initialised before any entry is called, and Final comes
    // after the last call.
    library->StoreHandles(nullptr, nullptr);
    library->Init();
    // No stream and no memory: no item, and a call on a handle finds nothing.
    EXPECT_EQ(entries.kisoOggmanAdd(nullptr, -1), 0u);
    EXPECT_EQ(entries.kisoWmpmanAdd(nullptr, 0), 0u);
    EXPECT_EQ(entries.kisoVidmanAdd("a.mpg", nullptr, 0), 0u);
    EXPECT_EQ(entries.kisoOggIsPlaying(0), 0);
    EXPECT_EQ(entries.kisoVideoGetDC(0), nullptr);
    entries.kisoVidmanSuspend();
    library->Final();
}

TEST(KisoLibrary, RefusesMissingWrongAndIncompleteLibraries) {
    // The missing-file text has CRLF between the library name and the reason; the other two
    // messages are one line.
    EXPECT_EQ(Refusal(BinFolder() + "no-such-folder/"), "libkiso.so\r\nファイルがありません");
    EXPECT_EQ(Refusal(KISO_FAKE_LIBRARY_DIR "/v107/"), "libkiso.soのバージョンがあいません");
    EXPECT_EQ(Refusal(KISO_FAKE_LIBRARY_DIR "/v108/"), "libkiso.soにkisoInitがありません");
}

}  // namespace
}  // namespace kiso
