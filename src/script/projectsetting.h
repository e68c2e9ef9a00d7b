#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/bytestream.h"
#include "base/extfloat.h"
#include "base/stringlists.h"

namespace kiso {

// The newest project file version the player reads.
inline constexpr int32_t kNewestProjectVersion = 113;

// A variable the project declares at start, with its value.
struct TInitialVariable {
    uint8_t type = 0;  // 1 integer, 2 float, 3 boolean, 4 string; other types carry no value
    std::string name;
    int32_t int_value = 0;
    // The float as stored, so that a file is written back bit for bit (NaN payloads and the
    // encodings the x87 format allows but never produces included).
    ExtendedBytes float_bytes{};
    uint8_t flag_value = 0;
    std::string str_value;

    Extended FloatValue() const { return DecodeExtended(float_bytes); }
    void SetFloatValue(Extended x) { float_bytes = EncodeExtended(x); }
};

// The project file kiso.kpb as read. Fields a version does not store take the values listed.
struct TProjectSetting {
    // Raises EReadError for damaged data.
    void Read(TByteReader& in);
    // Writes the layout of `version`.
    void Write(TByteWriter& out) const;

    int32_t version = kNewestProjectVersion;
    std::string title;
    int32_t screen_width = 0;
    int32_t screen_height = 0;
    int32_t fullscreen_width = 0;
    int32_t fullscreen_height = 0;
    std::string start_page;
    std::string exit_page;  // from version 110
    std::string registry_key;
    int32_t image_param = 0;
    uint8_t store_status = 0;                     // above version 103
    uint8_t wait_option = 0;                      // from version 106
    std::string media_exts = ".wav.wma.ogg.mid";  // from version 109
    uint8_t pause_inactive = 0;                   // above version 112
    std::string disc_prompt;
    std::string exit_prompt;
    std::vector<TInitialVariable> variables;
    TFolderDiskList folder_disks;
};

}  // namespace kiso
