/*
 * Wraps zlib for the virtual files: Compress deflates a whole buffer into one zlib stream,
 * Decompress inflates one with an output cap taken from the input size and kMaxInflatedSize, and
 * Crc32 runs zlib's CRC over any length. zlib's avail_in and avail_out counters are uInt, so each
 * function feeds zlib slices of at most kZlibChunk bytes and walks larger buffers over several
 * calls. The functions share no state between calls.
 */
#include "vfs/zstreams.h"

#include <zlib.h>

#include <algorithm>
#include <vector>

#include "base/errors.h"

namespace kiso {
namespace {

// The most output one byte of deflate data can yield; Decompress multiplies the compressed size by
// it to bound the output.
constexpr size_t kDeflateMaxRatio = 1032;
constexpr size_t kZlibChunk = uInt{1} << 30;  // what one zlib call can take or give at most
// Size of the scratch buffer that each inflate call writes into before its bytes are appended to
// the result.
constexpr size_t kInflateChunk = 64 * 1024;

}  // namespace

std::string Compress(std::string_view bytes) {
    z_stream z{};
    if (deflateInit(&z, Z_DEFAULT_COMPRESSION) != Z_OK)
        throw EKisoError("zlib: deflateInit failed");
    // deflateBound is the largest stream deflate can make from this input size, so one buffer is
    // enough and is never grown; the unused tail is cut off at the end.
    std::string out(deflateBound(&z, bytes.size()), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    int result = Z_OK;
    size_t in_left = bytes.size();
    size_t out_left = out.size();
    while (result == Z_OK) {
        z.avail_in = static_cast<uInt>(std::min(in_left, kZlibChunk));
        z.avail_out = static_cast<uInt>(std::min(out_left, kZlibChunk));
        const uInt in_before = z.avail_in, out_before = z.avail_out;
        // Z_FINISH is passed only once the slice handed in reaches the end of the input; before
        // that, Z_NO_FLUSH lets deflate hold data back. Any result other than Z_OK ends the loop.
        result = deflate(&z, in_left == z.avail_in ? Z_FINISH : Z_NO_FLUSH);
        // The counters drop by what zlib actually consumed and produced, and next_in and next_out
        // are left where zlib moved them, so the next slice carries on from there.
        in_left -= in_before - z.avail_in;
        out_left -= out_before - z.avail_out;
    }
    deflateEnd(&z);
    if (result != Z_STREAM_END) throw EKisoError("zlib: deflate failed");
    // out_left is the unwritten part of the bound: a bound of 1100 with 1000 bytes written leaves
    // out_left at 100, and the string is resized to 1000.
    out.resize(out.size() - out_left);
    return out;
}

std::string Decompress(std::string_view compressed, const std::string& what) {
    // With 10 compressed bytes the limit is 10 * 1032 + 64 = 10384, and it never exceeds
    // kMaxInflatedSize.
    const size_t limit = std::min(kMaxInflatedSize, compressed.size() * kDeflateMaxRatio + 64);
    z_stream z{};
    if (inflateInit(&z) != Z_OK) throw EKisoError("zlib: inflateInit failed");
    // Inflating through a small buffer that stays in the cache and appending costs less than
    // clearing a large guess of the output first. Entries are mostly text and pictures that
    // deflate 3 to 8 times.
    std::string out;
    // A guess of four times the input, at least 4096 and at most the limit: 100 compressed bytes
    // reserve 4096, and 10000 reserve 40000.
    out.reserve(std::min(limit, std::max<size_t>(compressed.size() * 4, 4096)));
    std::vector<char> chunk(kInflateChunk);
    size_t in_left = compressed.size();
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
    int result = Z_OK;
    // Reaching the limit ends the loop with result still Z_OK, which the check below reports as
    // inflating beyond the limit.
    while (result == Z_OK && out.size() < limit) {
        z.next_out = reinterpret_cast<Bytef*>(chunk.data());
        // The room given to inflate is also capped by what is left below the limit, so out never
        // grows past it.
        z.avail_out = static_cast<uInt>(std::min(chunk.size(), limit - out.size()));
        z.avail_in = static_cast<uInt>(std::min(in_left, kZlibChunk));
        const uInt in_before = z.avail_in, out_before = z.avail_out;
        result = inflate(&z, Z_NO_FLUSH);
        in_left -= in_before - z.avail_in;
        out.append(chunk.data(), out_before - z.avail_out);
        // Z_BUF_ERROR with output room to spare means inflate wanted more input and none is left;
        // with a full chunk it only means the chunk ran out, so the loop goes on with a fresh one.
        if (result == Z_BUF_ERROR && z.avail_out != 0) break;  // the input ran out
        if (result == Z_BUF_ERROR) result = Z_OK;
    }
    // The message is taken before inflateEnd releases the stream.
    const char* message = z.msg;
    inflateEnd(&z);
    if (result != Z_STREAM_END) {
        // The reasons are tried in order: Z_OK means the limit was hit, then zlib's own message,
        // then input that stopped short, then anything else.
        std::string why = result == Z_OK ? "inflates beyond " + std::to_string(limit) + " bytes"
                          : message      ? message
                          : result == Z_BUF_ERROR ? "the data ends early"
                                                  : "damaged data";
        throw EReadError("Stream read error: " + what + ": bad compressed data: " + why);
    }
    // Shrinks only when the reserve overshot by a wide margin: a capacity of 40000 for 5000 bytes
    // exceeds 2 * 5000 + 4096 = 14096.
    if (out.capacity() > 2 * out.size() + 4096) out.shrink_to_fit();
    return out;
}

uint32_t Crc32(std::string_view bytes, uint32_t crc) {
    uLong value = crc;
    // zlib's crc32 takes uInt lengths, so longer views go in slices, each continuing from the
    // value the last one left.
    while (!bytes.empty()) {
        const size_t n = std::min(bytes.size(), kZlibChunk);
        value = crc32(value, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(n));
        bytes.remove_prefix(n);
    }
    return static_cast<uint32_t>(value);
}

}  // namespace kiso
