/*
 * Opens an archive for the list and extract commands; a path with no file behind it raises an
 * EKisoError whose message is converted to CP932.
 */
#include "archive_args.h"

#include "base/cp932.h"
#include "base/errors.h"
#include "platform/files.h"

namespace kiso::tool {

void OpenArchiveFile(const std::string& path, TVrFileCollection& archive) {
    if (!platform::FileExists(path)) throw EKisoError(Utf8ToCp932(path + ": no such archive"));
    archive.Open(path);
}

}  // namespace kiso::tool
