/*
 * Chooses where save.dat lives. It probes the given folder by creating and removing a file. If
 * that fails it makes a per-user folder named from the sanitised title and copies an old save.dat
 * across once. Only failure to make any folder raises.
 */
#include "app/savedata.h"

#include "base/cp932.h"
#include "base/errors.h"
#include "base/sjis.h"
#include "platform/files.h"
#include "platform/native_file.h"

namespace kiso {
namespace {

constexpr std::string_view kFileName = "save.dat";
constexpr std::string_view kProbeName = "save.dat.$$$";
constexpr std::string_view kReserved = "\\/:,;*?\"<>|";
// A save file larger than this is not copied over (it would not load either).
constexpr size_t kMaxCopyBytes = size_t{1} << 30;

bool CanCreateFileIn(const std::string& folder) {
    const std::string probe = folder + std::string(kProbeName);
    bool created = false;
    try {
        // Both a non-null handle and the file then existing are required. An EKisoError counts as
        // not creatable.
        created = platform::NativeFile::Create(probe) != nullptr && platform::FileExists(probe);
    } catch (const EKisoError&) {
        created = false;
    }
    // The probe is removed whether or not creation worked.
    platform::RemoveFile(probe);
    return created;
}

// An old save is a convenience: when it cannot be copied, the game starts without it.
void CopyOldSave(const std::string& from, const std::string& to) {
    // An existing per-user save is never overwritten, and nothing happens when there is no old
    // one.
    if (!platform::FileExists(from) || platform::FileExists(to)) return;
    try {
        // A read capped at kMaxCopyBytes is followed by one atomic write. Any EKisoError from
        // either step is dropped.
        if (auto data = platform::ReadWholeFile(from, kMaxCopyBytes)) {
            platform::WriteFileAtomic(to, *data);
        }
    } catch (const EKisoError&) {
    }
}

}  // namespace

std::string SaveFolderName(std::string_view title) {
    std::string name(title);
    // CharLength moves over double-byte characters whole, so only single-byte characters are
    // checked. "a:b" becomes "a_b", and an embedded NUL also becomes '_'.
    for (size_t i = 0; i < name.size();) {
        const size_t length = CharLength(name, i);
        if (length == 1 && (kReserved.find(name[i]) != std::string_view::npos || name[i] == '\0')) {
            name[i] = '_';
        }
        i += length;
    }
    // These would name the folder above, or the per-user folder itself.
    if (name.empty() || name == "." || name == "..") return std::string(1, '_');
    return name;
}

std::string SaveDataPath(const std::string& folder, std::string_view title,
                         const std::string& user_data_home) {
    // folder must end in '/', so the result is folder followed by save.dat.
    if (CanCreateFileIn(folder)) return folder + std::string(kFileName);
    const std::string path =
        user_data_home + "kisoplayer/" + Cp932ToUtf8(SaveFolderName(title)) + "/";
    bool made = false;
    // An empty user data home leaves made false and leads to the error below.
    if (!user_data_home.empty()) {
        try {
            platform::ForceDirectories(path);
            made = platform::DirectoryExists(path);
        } catch (const EKisoError&) {
            made = false;
        }
    }
    if (!made) throw EKisoError(Utf8ToCp932("データファイルを作成することができません"));
    const std::string result = path + std::string(kFileName);
    // The old save is copied only after the new folder exists. The source is save.dat in the
    // original folder.
    CopyOldSave(folder + std::string(kFileName), result);
    return result;
}

}  // namespace kiso
