/*
 * Serializes a collection in the vrformat layout: the header with the names, scrambled from
 * version 100, then zero bytes reserving the offset, flag, time and CRC arrays, then each entry's
 * data, after which the arrays are built and written back over the reserved bytes. WriteEntry
 * takes each entry from its in-memory content, else the collection's own archive, else the loose
 * file of that name, and reports the stored flag, time and CRC it wrote. The progress callback can
 * stop the write before or after any entry.
 */
#include <cstring>
#include <limits>

#include "base/bytestream.h"
#include "base/cp932.h"
#include "base/paths.h"
#include "base/rands.h"
#include "base/sjis.h"
#include "platform/native_file.h"
#include "vfs/vrfiles.h"
#include "vfs/vrformat.h"
#include "vfs/zstreams.h"

namespace kiso {
namespace {

using namespace vrformat;

// Entries this large are stored as they are, so that they can be read or ranged in place.
constexpr int64_t kCompressLimit = 5 * 1024 * 1024;
// Media and archives: compressing them gains nothing.
constexpr std::string_view kStoredExtensions = ".WAV.WMA.OGG.MPG.MPEG.M1V.WMV.ASF.DAT.";
constexpr size_t kCopyChunk = 1 << 20;

std::string ExtractFileExt(std::string_view name) {
    // ".brm" for "bg\x.brm"; empty for "a.b\c" or "c:x", where a '\' or ':' follows the last dot.
    const size_t dot = LastDelimiter(name, '.');
    const size_t slash = LastDelimiter(name, '\\');
    const size_t colon = LastDelimiter(name, ':');
    if (dot == std::string_view::npos) return {};
    if (slash != std::string_view::npos && slash > dot) return {};
    if (colon != std::string_view::npos && colon > dot) return {};
    return std::string(name.substr(dot));
}

// A layered image ("Brim" and three digits) from version 103 on says in its header record
// whether its pixel data is compressed already; only data stored without compression is worth
// compressing.
bool ImageDataUncompressed(const platform::NativeFile& file) {
    // The 7-byte magic is followed by an int32 record size at 7 and the record at 11; the byte
    // tested is 22 bytes into the record, so 34 bytes are read.
    constexpr size_t kRecordAt = 11, kCompressionAt = kRecordAt + 22;
    char head[kCompressionAt + 1];
    if (file.ReadAt(head, sizeof head, 0) != sizeof head) return false;
    const std::string_view magic(head, 7);
    if (!magic.starts_with("Brim")) return false;
    int version = 0;
    // "Brim103" gives 103; any non-digit in the last three places rejects the file.
    for (char c : magic.substr(4)) {
        if (c < '0' || c > '9') return false;
        version = version * 10 + (c - '0');
    }
    int32_t record_size;
    std::memcpy(&record_size, head + 7, sizeof record_size);
    return version >= 103 && record_size > 22 && head[kCompressionAt] == 1;
}

bool IsCompressible(std::string_view name, const platform::NativeFile& file, int64_t size) {
    const std::string extension = AnsiUpperCase(ExtractFileExt(name));
    // Such an image is compressed whatever its size, ahead of the size limit.
    if (extension == ".BRM" && ImageDataUncompressed(file)) return true;
    // The extension is looked up as a substring of the dotted list: ".OGG" is found, and an empty
    // extension is found at position 0, so names without one are stored as they are.
    return kStoredExtensions.find(extension) == std::string_view::npos && size < kCompressLimit;
}

std::string ReadAll(const platform::NativeFile& file, int64_t size) {
    std::string bytes(static_cast<size_t>(size), '\0');
    if (file.ReadAt(bytes.data(), bytes.size(), 0) != bytes.size()) {
        // The size was taken before the read, so a short read means the file got smaller
        // meanwhile.
        throw EReadError("Stream read error: " + Utf8ToCp932(file.Path()) + ": the file shrank");
    }
    return bytes;
}

// Copies the file as it is, returning the CRC of its bytes.
uint32_t CopyFile(const platform::NativeFile& file, int64_t size, TKsBigStream& stream) {
    // One buffer of at most 1 MiB is reused; a size of 0 leaves it empty, skips the loop and gives
    // CRC 0.
    std::string buffer(static_cast<size_t>(std::min<int64_t>(size, kCopyChunk)), '\0');
    uint32_t crc = 0;
    for (int64_t done = 0; done < size;) {
        const size_t n = static_cast<size_t>(std::min<int64_t>(size - done, kCopyChunk));
        if (file.ReadAt(buffer.data(), n, done) != n) {
            throw EReadError("Stream read error: " + Utf8ToCp932(file.Path()) +
                             ": the file shrank");
        }
        const std::string_view chunk(buffer.data(), n);
        stream.WriteBytes(chunk);
        crc = Crc32(chunk, crc);
        done += static_cast<int64_t>(n);
    }
    return crc;
}

}  // namespace

struct TVrFileCollection::TWritten {
    uint8_t stored = 0;
    int32_t time = 0;
    uint32_t crc = 0;
    uint8_t crc_source = 0;
};

TVrFileCollection::TWritten TVrFileCollection::WriteEntry(const TVrFile& entry,
                                                          TKsBigStream& stream, int32_t version) {
    // The time starts as the entry's and is replaced for loose files; crc_source is passed through
    // unchanged.
    TWritten out{0, entry.time, 0, entry.crc_source};
    // Writes the bytes as they are when asked to or when the layout allows and they are large,
    // else their compression; the CRC covers what crc_source names.
    auto put = [&](std::string_view bytes, bool as_is) {
        // Without flags a reader cannot tell stored data apart, so that layout always compresses.
        const bool stored = HasFlags(version) && as_is;
        if (stored) {
            stream.WriteBytes(bytes);
            out.stored = 1;
            out.crc = Crc32(bytes);
            return;
        }
        const std::string compressed = Compress(bytes);
        stream.WriteBytes(compressed);
        // A nonzero crc_source puts the CRC over the uncompressed bytes, else over the bytes
        // written.
        out.crc = Crc32(out.crc_source ? bytes : std::string_view(compressed));
    };

    if (entry.content) {
        put(*entry.content, static_cast<int64_t>(entry.content->size()) >= kCompressLimit);
        return out;
    }
    // Entries of the archive itself come from the archive, never from a loose file that happens
    // to share the name. Their bytes are copied as stored, flags and CRC with them: rewriting a
    // save file does not inflate and compress every slot again. A layout without flags takes
    // only compressed data.
    if (archive_ && entry.archived) {
        // A raw copy fits when the layout can carry the stored flag or the entry is compressed
        // already.
        if (HasFlags(version) || !entry.stored) {
            out.stored = entry.stored;
            out.crc = CopyStored(entry, stream);
            return out;
        }
        // A stored entry headed for a flagless layout is read back through ReadEntryData and,
        // since put cannot store there, compressed.
        const std::string bytes = ReadEntryData(entry);
        put(bytes, static_cast<int64_t>(bytes.size()) >= kCompressLimit);
        return out;
    }
    const auto path = LooseFile(entry.Name());
    if (!path) throw FileNotFound(entry.Name());
    const auto file = platform::NativeFile::OpenRead(*path);
    if (!file) throw FileNotFound(entry.Name());
    const int64_t size = file->Size();
    out.time = platform::FileDosTime(*path);
    if (!HasFlags(version)) {
        put(ReadAll(*file, size), false);
    } else if (IsCompressible(entry.Name(), *file, size)) {
        const std::string bytes = ReadAll(*file, size);
        const std::string compressed = Compress(bytes);
        // Compression must save at least a tenth: for 1000 bytes, 900 compressed bytes are kept,
        // 901 are not.
        const bool worth_it = size * 9 / 10 >= static_cast<int64_t>(compressed.size());
        stream.WriteBytes(worth_it ? std::string_view(compressed) : std::string_view(bytes));
        out.stored = worth_it ? 0 : 1;
        out.crc = Crc32(out.crc_source || !worth_it ? std::string_view(bytes)
                                                    : std::string_view(compressed));
    } else {
        out.stored = 1;
        out.crc = CopyFile(*file, size, stream);
    }
    return out;
}

uint32_t TVrFileCollection::CopyStored(const TVrFile& entry, TKsBigStream& stream) {
    // entry.offset and entry.size give the raw stored bytes, so nothing is inflated.
    archive_->SetPosition(entry.offset);
    // An archive read without flags has no CRCs: the stored bytes give it as they pass.
    if (entry.crc != 0 || entry.crc_source) {
        stream.CopyFrom(*archive_, entry.size);
        return static_cast<uint32_t>(entry.crc);
    }
    uint32_t crc = 0;
    for (int64_t done = 0; done < entry.size;) {
        const size_t n = static_cast<size_t>(std::min<int64_t>(entry.size - done, kCopyChunk));
        const std::string chunk = archive_->ReadBytes(n);
        stream.WriteBytes(chunk);
        crc = Crc32(chunk, crc);
        done += static_cast<int64_t>(n);
    }
    return crc;
}

bool TVrFileCollection::WriteArchive(TKsBigStream& stream, int32_t version) {
    std::vector<const TVrFile*> entries;
    for (int i = 0; i < Count(); ++i) {
        if (!SameText(Entry(i).Name(), kEndMarkerName)) entries.push_back(&Entry(i));
    }
    const auto n = static_cast<int32_t>(entries.size());
    // Offsets are relative to where the archive starts, so it can begin anywhere in the stream.
    const int64_t base = stream.Position();

    std::string head;
    TByteWriter header(head);
    if (version != 0) {
        header.WriteBytes("vf");
        header.WriteInt32(version);
    }
    header.WriteInt32(n);
    // One generator runs through all names in order, so unscrambling must follow the same order;
    // offsets get a fresh generator.
    TKsRandom name_scramble(kScrambleIncrement);
    for (const TVrFile* entry : entries) {
        std::string name = entry->Name();
        if (IsScrambled(version)) {
            for (char& c : name)
                c = static_cast<char>(c ^ name_scramble.Next());
        }
        header.WriteString(name);
    }
    stream.WriteBytes(head);
    const int64_t arrays_at = stream.Position();
    // The arrays depend on the data, so they are reserved as zeros here: 3 entries at version 102
    // take 4 * 8 + 27 + 3 = 62 bytes.
    stream.WriteBytes(std::string(static_cast<size_t>(ArraysSize(n, version)), '\0'));

    std::vector<int64_t> offsets(static_cast<size_t>(n) + 1);
    std::vector<TWritten> written(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) {
        const TVrFile& entry = *entries[static_cast<size_t>(i)];
        bool abort = false;
        // Called before each entry with 0 bytes and after it with the bytes written; an abort
        // leaves what has been written and returns false.
        if (progress_) progress_(*this, entry, abort, n, i, 0);
        if (abort) return false;
        const int64_t start = stream.Position();
        offsets[static_cast<size_t>(i)] = start - base;
        try {
            written[static_cast<size_t>(i)] = WriteEntry(entry, stream, version);
        } catch (const EKisoError& e) {
            throw EKisoError(Utf8ToCp932("エラー:") + entry.Name() + ": " + e.what());
        }
        if (progress_) progress_(*this, entry, abort, n, i, stream.Position() - start);
        if (abort) return false;
    }
    const int64_t end = stream.Position();
    offsets.back() = end - base;
    if (!HasWideOffsets(version) && offsets.back() > std::numeric_limits<uint32_t>::max()) {
        throw EKisoError("Stream write error: " + stream.Name() + ": " +
                         std::to_string(offsets.back()) + " bytes exceed archive version " +
                         std::to_string(version));
    }

    std::string arrays;
    TByteWriter out(arrays);
    TKsRandom offset_scramble(kScrambleIncrement);
    for (const int64_t offset : offsets) {
        // A value is drawn for every offset even when unused, so each offset pairs with the same
        // draw in every version.
        const int32_t r = offset_scramble.Next();
        if (HasWideOffsets(version)) {
            // ScrambleOffset widens r with its sign, so a negative r flips all 32 high bits.
            out.WriteInt64(ScrambleOffset(offset, r));
        } else {
            out.WriteUInt32(static_cast<uint32_t>(offset) ^
                            (IsScrambled(version) ? static_cast<uint32_t>(r) : 0));
        }
    }
    if (HasFlags(version)) {
        for (const TWritten& w : written)
            out.WriteByte(w.stored);
        for (const TWritten& w : written)
            out.WriteInt32(w.time);
        for (const TWritten& w : written)
            out.WriteUInt32(w.crc);
    }
    if (HasCrcSource(version)) {
        for (const TWritten& w : written)
            out.WriteByte(w.crc_source);
    }
    stream.SetPosition(arrays_at);
    stream.WriteBytes(arrays);
    // The stream is left at the archive's end for whatever the caller writes next.
    stream.SetPosition(end);
    return true;
}

}  // namespace kiso
