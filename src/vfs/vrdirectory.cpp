/*
 * Parses an archive directory into a file collection. It reads an optional "vf" magic with a
 * version, the entry count and names, then one block of per-entry arrays: offsets and, in layouts
 * with flags, stored flags, times, CRCs and CRC sources. Names and offsets are unscrambled with a
 * pseudo-random sequence that is restarted for each of the two. Counts, lengths and offsets are
 * checked against the bytes left and the archive size, and a bad value raises the stream's read
 * error at the offset where it was read.
 */
#include <vector>

#include "base/bytestream.h"
#include "base/rands.h"
#include "vfs/vrfiles.h"
#include "vfs/vrformat.h"

namespace kiso {
namespace {

using namespace vrformat;

int32_t ReadInt32(TKsBigStream& in) {
    int32_t value;
    in.ReadExact(&value, sizeof value);
    return value;
}

int32_t ReadVersion(TKsBigStream& in, int64_t start) {
    char magic[2] = {};
    // Without the magic the directory is version 0 and begins right at start, so the two bytes
    // read are put back.
    if (in.Read(magic, 2) == 2 && magic[0] == 'v' && magic[1] == 'f') return ReadInt32(in);
    in.SetPosition(start);
    return 0;
}

// The names, decoded; the count is checked against what the whole directory needs.
std::vector<std::string> ReadNames(TKsBigStream& directory, int32_t version) {
    // When the buffered reader goes, it puts directory back to just past the names, which is where
    // the caller expects the arrays.
    TKsBuffBigStream in(directory);
    const int64_t count_at = in.Position();
    const int32_t n = ReadInt32(in);
    const int64_t left = in.Size() - in.Position();
    const int64_t per_entry =
        4 + OffsetSize(version) + (HasFlags(version) ? 9 : 0) + (HasCrcSource(version) ? 1 : 0);
    // Each entry needs at least its length field, its offset and, by version, 9 flag bytes and a
    // CRC-source byte; one more offset ends the list. With 8 bytes per entry, 4-byte offsets and
    // 100 bytes left, at most (100 - 4) / 8 = 12 entries fit. Dividing keeps a huge count from
    // overflowing.
    if (n < 0 || n > (left - OffsetSize(version)) / per_entry) {
        in.Fail("entry count " + std::to_string(n) + " does not fit in the " +
                    std::to_string(left) + " bytes left",
                count_at);
    }
    std::vector<std::string> names(static_cast<size_t>(n));
    TKsRandom scramble(kScrambleIncrement);
    for (std::string& name : names) {
        const int64_t length_at = in.Position();
        const int32_t length = ReadInt32(in);
        if (length < 0 || length > in.Size() - in.Position()) {
            in.Fail("name length " + std::to_string(length), length_at);
        }
        name = in.ReadBytes(static_cast<size_t>(length));
        if (!IsScrambled(version)) continue;
        // One value of the sequence is taken per name byte, running on from one name to the next.
        for (char& c : name)
            c = static_cast<char>(c ^ scramble.Next());
    }
    return names;
}

std::vector<int64_t> ReadOffsets(TByteReader& in, int32_t n, int32_t version) {
    // There are n + 1 offsets; the last marks where the final entry's data ends.
    std::vector<int64_t> offsets(static_cast<size_t>(n) + 1);
    TKsRandom scramble(kScrambleIncrement);
    for (int64_t& offset : offsets) {
        if (HasWideOffsets(version)) {
            offset = ScrambleOffset(in.ReadInt64(), scramble.Next());
        } else {
            uint32_t value = in.ReadUInt32();
            if (IsScrambled(version)) value ^= static_cast<uint32_t>(scramble.Next());
            offset = value;
        }
    }
    return offsets;
}

void CheckOffsets(const TKsBigStream& directory, int64_t arrays_at,
                  const std::vector<int64_t>& offsets, int64_t start, int64_t archive_size) {
    int64_t previous = 0;
    for (size_t i = 0; i < offsets.size(); ++i) {
        const int64_t offset = offsets[i];
        // previous starts at 0, so the first offset may not be negative. Offsets count from start,
        // so none may exceed archive_size - start.
        if (offset < previous || offset > archive_size - start) {
            directory.Fail("offset " + std::to_string(offset) + " of entry " + std::to_string(i) +
                               " is out of order or past the end of the " +
                               std::to_string(archive_size) + "-byte archive",
                           arrays_at);
        }
        previous = offset;
    }
}

}  // namespace

void ReadArchiveDirectory(TKsBigStream& directory, int64_t start, int64_t archive_size,
                          TVrFileCollection& into) {
    directory.SetPosition(start);
    const int32_t version = ReadVersion(directory, start);
    const std::vector<std::string> names = ReadNames(directory, version);
    const auto n = static_cast<int32_t>(names.size());

    const int64_t arrays_at = directory.Position();
    const std::string arrays = directory.ReadBytes(static_cast<size_t>(ArraysSize(n, version)));
    TByteReader in(arrays, directory.Name());
    const std::vector<int64_t> offsets = ReadOffsets(in, n, version);
    CheckOffsets(directory, arrays_at, offsets, start, archive_size);

    const int first = into.Count();
    for (int32_t i = 0; i < n; ++i) {
        TVrFile& entry = into.AddEntry(names[static_cast<size_t>(i)]);
        // Sizes come from consecutive offsets: offsets 0, 300, 300 give entries of 300 and 0
        // bytes.
        entry.offset = offsets[static_cast<size_t>(i)] + start;
        entry.size = offsets[static_cast<size_t>(i) + 1] - offsets[static_cast<size_t>(i)];
        entry.archived = true;
    }
    into.AddEntry(kEndMarkerName).offset = offsets.back();
    if (!HasFlags(version)) return;
    // The flag arrays follow the offsets in the same block, one column after another in this
    // order. They are indexed from first because the collection may already hold entries.
    for (int32_t i = 0; i < n; ++i)
        into.Entry(first + i).stored = in.ReadByte();
    for (int32_t i = 0; i < n; ++i)
        into.Entry(first + i).time = in.ReadInt32();
    for (int32_t i = 0; i < n; ++i)
        into.Entry(first + i).crc = in.ReadInt32();
    if (!HasCrcSource(version)) return;
    for (int32_t i = 0; i < n; ++i)
        into.Entry(first + i).crc_source = in.ReadByte();
}

}  // namespace kiso
