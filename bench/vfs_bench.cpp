// Reading entries through the virtual file manager against the same work done directly: stored
// entries against reading the same bytes from plain files, compressed entries against inflating
// the same zlib data with zlib alone; and the time to open an archive of 50,000 entries.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/media_roots.h"
#include "vfs/vrmanager.h"

namespace {

constexpr int kEntries = 8;
// 6 << 20 is 6 MiB per entry, so the eight entries hold 48 MiB in all.
constexpr size_t kStoredSize = 6 << 20;      // above the size that is never compressed
// 1 << 20 is 1 MiB per entry before compression.
constexpr size_t kCompressedSize = 1 << 20;  // text-like, about 4:1
constexpr int kManyEntries = 50000;

// The roots list nothing, so the manager sees only the archives added to it.
class NoRoots : public kiso::platform::IMediaRoots {
  public:
    std::vector<std::string> List() const override { return {}; }
};

std::string Noise(size_t size, uint32_t seed) {
    std::string out(size, '\0');
    for (char& c : out) {
        seed = seed * 1664525u + 1013904223u;
        // As in the other generators here, the top byte of the linear congruential step is used.
        c = static_cast<char>(seed >> 24);
    }
    return out;
}

std::string Text(size_t size, uint32_t seed) {
    static const char* words[] = {"kiso ", "player ", "message ", "window ", "\x83\x5C ", "\n"};
    std::string out;
    while (out.size() < size) {
        seed = seed * 1664525u + 1013904223u;
        // (seed >> 16) % 6 picks one of the six words. The resize then trims the last word so the
        // text is exactly size bytes.
        out += words[(seed >> 16) % 6];
    }
    out.resize(size);
    return out;
}

std::string Named(const char* format, const char* text, int i) {
    char name[64];
    std::snprintf(name, sizeof name, format, text, i);
    return name;
}

std::string EntryName(const char* kind, int i) {
    // Entry names use a backslash separator; for example, EntryName("stored", 3) gives
    // "stored\3.bin".
    return Named("%s\\%d.bin", kind, i);
}

// Archives and plain files made once in a private folder, removed at exit.
struct Fixture {
    std::string dir;
    std::unique_ptr<kiso::TVrFileManager> manager;
    std::vector<std::string> plain_files;
    std::vector<std::string> compressed;  // the zlib data of the compressed entries
    std::string many_entries;             // the archive of 50,000 entries

    Fixture() {
        std::string pattern = std::filesystem::temp_directory_path() / "kiso-bench-XXXXXX";
        // mkdtemp replaces the XXXXXX in place, which is why it receives the string's writable
        // buffer.
        dir = mkdtemp(pattern.data());
        kiso::TVrFileCollection stored, packed, many;
        for (int i = 0; i < kEntries; ++i) {
            // The archive entry and the plain file get the same bytes, so both reads return equal
            // data.
            const std::string bytes = Noise(kStoredSize, static_cast<uint32_t>(i));
            stored.AddMemoryEntry(EntryName("stored", i)).content = bytes;
            plain_files.push_back(Named("%s/plain%d", dir.c_str(), i));
            kiso::platform::WriteFileAtomic(plain_files.back(), bytes);
            // Each entry is seeded with its own index, so no two texts are the same.
            const std::string text = Text(kCompressedSize, static_cast<uint32_t>(i));
            packed.AddMemoryEntry(EntryName("packed", i)).content = text;
            // compressBound gives the largest possible output. compress2 then sets size to the
            // actual length, and z is cut to it.
            uLongf size = compressBound(text.size());
            std::string z(size, '\0');
            compress2(reinterpret_cast<Bytef*>(z.data()), &size,
                      reinterpret_cast<const Bytef*>(text.data()), text.size(),
                      Z_DEFAULT_COMPRESSION);
            z.resize(size);
            compressed.push_back(std::move(z));
        }
        for (int i = 0; i < kManyEntries; ++i)
            many.AddMemoryEntry(Named("%s\\file_%05d.txt", "data", i)).content =
                std::string(1, 'x');
        // This archive is only written to disk and never added to the manager. The benchmark opens
        // it afresh.
        many_entries = Write(many, "many.dat");

        manager = std::make_unique<kiso::TVrFileManager>(std::make_unique<NoRoots>());
        manager->AddArchive(Write(stored, "stored.dat"));
        manager->AddArchive(Write(packed, "packed.dat"));
    }
    ~Fixture() {
        // The manager is destroyed before the folder holding its archives is removed.
        manager.reset();
        std::error_code ignored;
        // The error_code overload keeps a removal failure from throwing out of the destructor.
        std::filesystem::remove_all(dir, ignored);
    }

    std::string Write(kiso::TVrFileCollection& collection, const char* name) const {
        kiso::TKsBigMemoryStream out;
        collection.WriteArchive(out);
        const std::string path = (std::filesystem::path(dir) / name).string();
        out.SaveToFile(path);
        return path;
    }
};

Fixture& Data() {
    // The function-local static is built on the first call to Data, which each benchmark makes
    // before its timed loop. It is shared by every benchmark and destroyed at exit.
    static Fixture fixture;
    return fixture;
}

void StoredRead_vfs(benchmark::State& state) {
    auto& data = Data();
    for (auto _ : state) {
        for (int i = 0; i < kEntries; ++i)
            benchmark::DoNotOptimize(data.manager->ReadFile(EntryName("stored", i)));
    }
    // The bytes counted are iterations × 8 × 6 MiB.
    state.SetBytesProcessed(state.iterations() * kEntries * static_cast<int64_t>(kStoredSize));
}

void StoredRead_baseline_plain_file(benchmark::State& state) {
    auto& data = Data();
    for (auto _ : state) {
        for (const std::string& path : data.plain_files)
            benchmark::DoNotOptimize(kiso::platform::ReadWholeFile(path, kStoredSize));
    }
    state.SetBytesProcessed(state.iterations() * kEntries * static_cast<int64_t>(kStoredSize));
}

void CompressedRead_vfs(benchmark::State& state) {
    auto& data = Data();
    for (auto _ : state) {
        for (int i = 0; i < kEntries; ++i)
            benchmark::DoNotOptimize(data.manager->ReadFile(EntryName("packed", i)));
    }
    state.SetBytesProcessed(state.iterations() * kEntries * static_cast<int64_t>(kCompressedSize));
}

void CompressedRead_baseline_zlib_inflate(benchmark::State& state) {
    auto& data = Data();
    // The output buffer is allocated once and reused, so allocation stays out of the baseline.
    std::string out(kCompressedSize, '\0');
    for (auto _ : state) {
        for (const std::string& z : data.compressed) {
            // size must be reset before each call because uncompress overwrites it with the
            // inflated length.
            uLongf size = out.size();
            uncompress(reinterpret_cast<Bytef*>(out.data()), &size,
                       reinterpret_cast<const Bytef*>(z.data()), z.size());
            benchmark::DoNotOptimize(out.data());
        }
    }
    state.SetBytesProcessed(state.iterations() * kEntries * static_cast<int64_t>(kCompressedSize));
}

void OpenArchive_50000_entries(benchmark::State& state) {
    auto& data = Data();
    for (auto _ : state) {
        kiso::TVrFileCollection archive;
        // A new collection on every iteration makes each Open read the 50,000-entry archive from
        // the file again.
        archive.Open(data.many_entries);
        benchmark::DoNotOptimize(archive.Count());
    }
}

BENCHMARK(StoredRead_vfs);
BENCHMARK(StoredRead_baseline_plain_file);
BENCHMARK(CompressedRead_vfs);
BENCHMARK(CompressedRead_baseline_zlib_inflate);
BENCHMARK(OpenArchive_50000_entries)->Unit(benchmark::kMillisecond);

}  // namespace
