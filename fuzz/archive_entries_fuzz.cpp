#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "base/errors.h"
#include "platform/temp_folder.h"
#include "vfs/vrfiles.h"

namespace {

// One private folder for the whole run, removed at exit.
const std::string& ArchivePath() {
    static kiso::platform::PrivateTempFolder folder;
    static const std::string path = [] {
        folder.CreateFile("game.dat");
        return folder.Path() + "game.dat";
    }();
    return path;
}

}  // namespace

// Opens the bytes as an archive file (without the magic, a "kv" tail may make it a program with
// an archive after it) and reads every entry whole and through a range stream: each read gives
// the entry's bytes or raises EKisoError, and both ways agree.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& path = ArchivePath();
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    kiso::TVrFileCollection archive;
    try {
        archive.Open(path);
    } catch (const kiso::EReadError&) {
        return 0;
    }
    for (int i = 0; i + 1 < archive.Count(); ++i) {
        const kiso::TVrFile& entry = archive.Entry(i);
        std::string whole;
        try {
            whole = archive.ReadEntryData(entry);
        } catch (const kiso::EKisoError&) {
            continue;
        }
        if (archive.FindEntry(entry.Name()) != &entry) continue;  // a later duplicate name
        auto range = archive.OpenRange(entry.Name());
        if (!range) std::abort();
        std::string ranged(static_cast<size_t>(range->Size()), '\0');
        if (range->Read(ranged.data(), ranged.size()) != ranged.size() || ranged != whole)
            std::abort();
    }
    return 0;
}
