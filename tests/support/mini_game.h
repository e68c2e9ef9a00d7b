#pragma once

#include <string>

#include "base/bytestream.h"
#include "base/installset.h"
#include "script/page.h"
#include "script/pagelisting.h"
#include "script/projectsetting.h"
#include "support/temp_dir.h"

namespace kiso::test {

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

    TPage page("start.ksb");
    BuildPageFromListing(start_listing, page);
    std::string ksb;
    TByteWriter ksb_writer(ksb);
    page.Save(ksb_writer);
    dir.Write("start.ksb", ksb);
}

}  // namespace kiso::test
