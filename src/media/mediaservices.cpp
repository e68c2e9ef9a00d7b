/*
 * Decides whether a media name is a native file path or a game file, then opens or reads it
 * natively or through the virtual file manager. Names come in Shift-JIS, and a native path is
 * converted to UTF-8 with backslashes turned into slashes. Any failure surfaces as an EKisoError
 * that carries the name followed by a fixed message.
 */
#include "media/mediaservices.h"

#include "base/cp932.h"
#include "base/errors.h"
#include "platform/files.h"

namespace kiso {
namespace {

// Media files read whole (Windows Media sounds, MIDI files) are small; this bounds a damaged
// or hostile one.
constexpr size_t kMaxWholeMediaBytes = 256u << 20;

}  // namespace

bool IsMediaPath(std::string_view name) {
    // For example "\bgm\a.mid", "/a.mid" and "C:a.mid" are paths, while "bgm\a.mid" and "a.mid" go
    // to the virtual file manager.
    return (!name.empty() && (name[0] == '\\' || name[0] == '/')) ||
           (name.size() >= 2 && name[1] == ':');
}

std::string NativeMediaPath(std::string_view name) {
    std::string path = Cp932ToUtf8(name);
    for (char& c : path)
        if (c == '\\') c = '/';
    return path;
}

std::unique_ptr<TRangeStream> OpenMediaStream(TVrFileManager& files, std::string_view name) {
    if (!IsMediaPath(name)) return files.OpenRange(name);
    try {
        // Any EKisoError from opening is replaced by one that names the file as the caller gave
        // it.
        return TFileRangeStream::WholeFile(NativeMediaPath(name));
    } catch (const EKisoError&) {
        throw EKisoError(std::string(name) + Utf8ToCp932(":ファイルがありません"));
    }
}

std::string ReadMediaFile(TVrFileManager& files, std::string_view name) {
    if (!IsMediaPath(name)) return files.ReadFile(name);
    const std::optional<std::string> bytes =
        platform::ReadWholeFile(NativeMediaPath(name), kMaxWholeMediaBytes);
    if (!bytes) throw EKisoError(std::string(name) + Utf8ToCp932(":ファイルがありません"));
    return *bytes;
}

}  // namespace kiso
