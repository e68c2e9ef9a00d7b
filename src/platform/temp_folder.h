#pragma once

#include <memory>
#include <string>

#include "platform/native_file.h"

namespace kiso::platform {

// A folder only this process uses, for files it must hand to others by path. It is made with
// mkdtemp (owner-only, an unpredictable name) the first time a file is created in it, and
// removed with everything in it when this object goes.
class PrivateTempFolder {
  public:
    // parent: where the folder is made; empty means $TMPDIR, else /tmp.
    explicit PrivateTempFolder(std::string parent = "");
    ~PrivateTempFolder();
    PrivateTempFolder(const PrivateTempFolder&) = delete;
    PrivateTempFolder& operator=(const PrivateTempFolder&) = delete;

    // Creates the new file `name` in the folder, refusing one that exists already or is a
    // symbolic link; nullptr when the folder or the file cannot be made.
    std::unique_ptr<NativeFile> CreateFile(const std::string& name);
    // The folder, ending in '/'; empty until the first file was created.
    const std::string& Path() const { return path_; }

  private:
    bool MakeFolder();

    std::string parent_;
    std::string path_;
};

}  // namespace kiso::platform
