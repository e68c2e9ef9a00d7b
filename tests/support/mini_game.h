#pragma once

#include <string>

#include "base/bytestream.h"
#include "base/installset.h"
#include "script/page.h"
#include "script/pagelisting.h"
#include "script/projectsetting.h"
#include "support/temp_dir.h"

namespace kiso::test {

// A page built from its listing, written into the folder under its name.
inline void WritePage(const TempDir& dir, const std::string& name, const std::string& listing) {
    TPage page(name);
    BuildPageFromListing(listing, page);
    std::string bytes;
    TByteWriter out(bytes);
    page.Save(out);
    dir.Write(name, bytes);
}

// The smallest game an engine starts: install.dat, kiso.kpb with the given screen and start.ksb
// from a page listing, written into the folder.
inline void WriteMiniGame(const TempDir& dir, int32_t width, int32_t height,
                          const std::string& start_listing = "Wait\n", bool pause_inactive = true) {
    TKisoInstallSet install;
    install.installed = 1;
    dir.Write("install.dat", install.Save());

    TProjectSetting project;
    project.title = "mini";
    project.screen_width = project.fullscreen_width = width;
    project.screen_height = project.fullscreen_height = height;
    project.start_page = "start.ksb";
    project.pause_inactive = pause_inactive ? 1 : 0;
    std::string kpb;
    TByteWriter kpb_writer(kpb);
    project.Write(kpb_writer);
    dir.Write("kiso.kpb", kpb);

    WritePage(dir, "start.ksb", start_listing);
}

}  // namespace kiso::test
