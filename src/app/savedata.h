#pragma once

#include <string>
#include <string_view>

namespace kiso {

// Where save.dat is kept (native path): in `folder` (native, ending in '/') when a file can be
// created there, else in the per-user folder <user_data_home>kisoplayer/<title>/, made with its
// parents, the title's characters \ / : , ; * ? " < > | becoming '_'. A save.dat left in
// `folder` by an earlier, writable install is copied there unless one exists already. Raises
// EKisoError "データファイルを作成することができません" when no folder can be made.
std::string SaveDataPath(const std::string& folder, std::string_view title,
                         const std::string& user_data_home);

// The title as a folder name: Shift-JIS, with the eleven characters above replaced (never the
// second byte of a double-byte character).
std::string SaveFolderName(std::string_view title);

}  // namespace kiso
