/*
 * Builds archive bytes for tests. Build writes an optional "vf" magic and version, then the entry
 * count and each length-prefixed name, XOR-scrambled from version 100. After the names come n + 1
 * start offsets, from version 101 a per-entry flag, time and CRC array, from 102 a CRC-source
 * array, and last the stored bytes. The offsets are written before any data, so every stored size
 * must be known first. Appended wraps an archive in a program trailer, and Put32 and Put64 write
 * little-endian integers that tests also use to patch built bytes.
 */
#pragma once

#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// An archive encoder written from the format's description alone, independent of the player's
// reader and writer, so that tests of either are not circular.
namespace kiso::test {

// Defaults give a compressed entry with time 0, a CRC over its stored bytes and the builder's own
// zlib stream.
struct ArchiveEntry {
    std::string name;  // Shift-JIS
    std::string data;  // the bytes the entry holds
    bool compressed = true;
    int32_t time = 0;
    uint8_t crc_source = 0;
    // A compressed entry's stream when it is not the default compression of data.
    std::string stream = {};
};

// Sizes the buffer with compressBound and then shrinks it to the length compress2 reports, giving
// the default-level zlib stream of data.
inline std::string ZlibCompress(const std::string& data) {
    uLongf size = compressBound(data.size());
    std::string out(size, '\0');
    compress2(reinterpret_cast<Bytef*>(out.data()), &size,
              reinterpret_cast<const Bytef*>(data.data()), data.size(), Z_DEFAULT_COMPRESSION);
    out.resize(size);
    return out;
}

inline uint32_t ZlibCrc(const std::string& data) {
    return static_cast<uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
}

class ArchiveBuilder {
  public:
    // version 0 writes no magic; below 101 every entry must be compressed.
    static std::string Build(int32_t version, const std::vector<ArchiveEntry>& entries) {
        std::string out;
        if (version != 0) {
            out += "vf";
            Put32(out, static_cast<uint32_t>(version));
        }
        Put32(out, static_cast<uint32_t>(entries.size()));
        // One scramble sequence runs across all names, so a nameless entry consumes no values, and
        // only the low byte of each value is XORed in.
        uint32_t state = 0;
        for (const ArchiveEntry& e : entries) {
            Put32(out, static_cast<uint32_t>(e.name.size()));
            for (char c : e.name)
                out += static_cast<char>(version >= 100 ? c ^ Next(state) : c);
        }
        // Stored bytes come first because the offsets written next point at their positions.
        std::vector<std::string> stored;
        for (const ArchiveEntry& e : entries)
            stored.push_back(!e.compressed      ? e.data
                             : e.stream.empty() ? ZlibCompress(e.data)
                                                : e.stream);
        const size_t n = entries.size();
        const size_t offset_size = version >= 101 ? 8 : 4;
        // Data starts after the bytes written so far, n + 1 offsets, from 101 a flag byte, time
        // and CRC per entry (9n), and from 102 a CRC-source byte each. For one entry "a.txt" at
        // 102 that is 19 + 2*8 + 9 + 1 = 45.
        size_t position = out.size() + (n + 1) * offset_size + (version >= 101 ? 9 * n : 0) +
                          (version >= 102 ? n : 0);
        // Offsets draw from their own sequence starting at 0, independent of the names'.
        uint32_t offset_state = 0;
        for (size_t i = 0; i <= n; ++i) {
            const uint32_t r = Next(offset_state);
            if (version >= 101) {
                // The 32-bit value is sign-extended, so a value with bit 31 set also flips every
                // bit of the high word.
                const uint64_t sign = (r & 0x80000000u) ? 0xFFFFFFFF00000000ull : 0;
                Put64(out, static_cast<uint64_t>(position) ^ (sign | r));
            } else {
                // Below 101 offsets are 32-bit, and only version 100 scrambles them.
                Put32(out, static_cast<uint32_t>(position) ^ (version == 100 ? r : 0));
            }
            // The extra last offset is the end of the data.
            if (i < n) position += stored[i].size();
        }
        if (version >= 101) {
            for (const ArchiveEntry& e : entries)
                out += static_cast<char>(e.compressed ? 0 : 1);
            for (const ArchiveEntry& e : entries)
                Put32(out, static_cast<uint32_t>(e.time));
            for (size_t i = 0; i < n; ++i) {
                const ArchiveEntry& e = entries[i];
                // A nonzero crc_source makes the CRC cover the original data; otherwise it covers
                // the bytes as stored.
                Put32(out, ZlibCrc(e.crc_source ? e.data : stored[i]));
            }
        }
        if (version >= 102) {
            for (const ArchiveEntry& e : entries)
                out += static_cast<char>(e.crc_source);
        }
        for (const std::string& s : stored)
            out += s;
        return out;
    }

    // An archive appended to a program: the program, the archive, its int32 start and "kv".
    static std::string Appended(const std::string& program, const std::string& archive) {
        // The trailer's start is the program's length, which is where the archive begins in the
        // combined bytes.
        std::string out = program + archive;
        Put32(out, static_cast<uint32_t>(program.size()));
        return out + "kv";
    }

    static void Put32(std::string& out, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out += static_cast<char>(v >> (8 * i));
    }
    static void Put64(std::string& out, uint64_t v) {
        for (int i = 0; i < 8; ++i)
            out += static_cast<char>(v >> (8 * i));
    }

  private:
    // Linear congruential step modulo 2^32. The read tests recompute the same sequence inline to
    // patch offsets, so both must change together.
    static uint32_t Next(uint32_t& state) {
        state = state * 5 + 1583462804u;
        return state;
    }
};

}  // namespace kiso::test
