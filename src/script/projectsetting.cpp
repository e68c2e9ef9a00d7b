/*
 * Serializes the project file to and from a byte stream in one fixed field order, with some fields
 * present only from certain file versions on. Read first resets every field to its default, so
 * fields an older version does not store keep those defaults. Write uses the same order and the
 * same version tests, so a file that is read and written back keeps its bytes. The initial
 * variables follow as a count and then one record each.
 */
#include "script/projectsetting.h"

#include <algorithm>

namespace kiso {
namespace {

// An initial variable takes at least its type byte and the name's length.
constexpr size_t kMinVariableBytes = 5;

// Reads the type byte, then the name, then a value whose layout depends on the type. A type other
// than 1 to 4 has no value bytes, and its value fields keep their defaults.
void ReadVariable(TByteReader& in, TInitialVariable& v) {
    v.type = in.ReadByte();
    v.name = in.ReadString();
    switch (v.type) {
        case 1:
            v.int_value = in.ReadInt32();
            break;
        case 2: {
            // The float's kExtendedSize bytes are copied without decoding, so Write can give back
            // the same bit pattern.
            const std::string_view bytes = in.ReadBytes(kExtendedSize);
            std::copy(bytes.begin(), bytes.end(), v.float_bytes.begin());
            break;
        }
        case 3:
            v.flag_value = in.ReadByte();
            break;
        case 4:
            v.str_value = in.ReadString();
            break;
    }
}

// Must mirror ReadVariable field for field; a change to one needs the same change in the other.
void WriteVariable(TByteWriter& out, const TInitialVariable& v) {
    out.WriteByte(v.type);
    out.WriteString(v.name);
    switch (v.type) {
        case 1:
            out.WriteInt32(v.int_value);
            break;
        case 2:
            out.WriteBytes({reinterpret_cast<const char*>(v.float_bytes.data()), kExtendedSize});
            break;
        case 3:
            out.WriteByte(v.flag_value);
            break;
        case 4:
            out.WriteString(v.str_value);
            break;
    }
}

}  // namespace

void TProjectSetting::Read(TByteReader& in) {
    *this = TProjectSetting();
    version = in.ReadInt32();
    title = in.ReadString();
    screen_width = in.ReadInt32();
    screen_height = in.ReadInt32();
    fullscreen_width = in.ReadInt32();
    fullscreen_height = in.ReadInt32();
    start_page = in.ReadString();
    // Each version test here must match its twin in Write. Version 104, for example, stores
    // store_status but not wait_option.
    if (version >= 110) exit_page = in.ReadString();
    registry_key = in.ReadString();
    image_param = in.ReadInt32();
    if (version > 103) store_status = in.ReadByte();
    if (version >= 106) wait_option = in.ReadByte();
    if (version >= 109) media_exts = in.ReadString();
    if (version > 112) pause_inactive = in.ReadByte();
    disc_prompt = in.ReadString();
    exit_prompt = in.ReadString();
    // The count is read with kMinVariableBytes, the least space one variable can take.
    const int32_t count = in.ReadCount(kMinVariableBytes);
    variables.resize(static_cast<size_t>(count));
    for (TInitialVariable& v : variables)
        ReadVariable(in, v);
    folder_disks.Read(in);
}

void TProjectSetting::Write(TByteWriter& out) const {
    out.WriteInt32(version);
    out.WriteString(title);
    out.WriteInt32(screen_width);
    out.WriteInt32(screen_height);
    out.WriteInt32(fullscreen_width);
    out.WriteInt32(fullscreen_height);
    out.WriteString(start_page);
    if (version >= 110) out.WriteString(exit_page);
    out.WriteString(registry_key);
    out.WriteInt32(image_param);
    if (version > 103) out.WriteByte(store_status);
    if (version >= 106) out.WriteByte(wait_option);
    if (version >= 109) out.WriteString(media_exts);
    if (version > 112) out.WriteByte(pause_inactive);
    out.WriteString(disc_prompt);
    out.WriteString(exit_prompt);
    out.WriteCount(variables.size());
    for (const TInitialVariable& v : variables)
        WriteVariable(out, v);
    folder_disks.Write(out);
}

}  // namespace kiso
