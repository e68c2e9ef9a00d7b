/*
 * Writes and reads the two save blocks: the game block, and the status block that begins with a
 * nine-byte "StatusNNN" header. Reading a game block takes two calls. ReadGameBlockHead checks the
 * version before anything else, and the caller then passes that version to ReadGameBlockBody so
 * each part can read its older layouts. The writers always emit the current versions, so each
 * writer must keep the exact field order of its reader.
 */
#include "script/gameblock.h"

#include <cstdio>

#include "base/cp932.h"
#include "db/dbmanager.h"
#include "display/baselist.h"
#include "display/brimman.h"
#include "display/mes.h"
#include "history/histories.h"
#include "history/readlist.h"
#include "script/callman.h"

namespace kiso {
namespace {

// The ordinary tables are stored after this version.
constexpr int32_t kTablesAfterVersion = 122;
// The status tables are stored from this status version on.
constexpr int32_t kStatusTablesVersion = 103;
constexpr std::string_view kStatusHeader = "Status";
// "Status" is six characters, followed by the three version digits.
constexpr size_t kStatusHeaderSize = 9;

// The status version of "Status%.3d"; 0 for three characters that are no number.
int32_t StatusVersion(std::string_view digits) {
    // Traced for "103": 1, then 10, then 103. A non-digit anywhere, as in "10x", gives 0.
    int32_t version = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') return 0;
        version = version * 10 + (c - '0');
    }
    return version;
}

}  // namespace

void WriteGameBlock(TByteWriter& out, const TGameBlockHead& head, const TGameParts& parts) {
    out.WriteInt32(kGameBlockVersion);
    out.WriteString(head.caption);
    out.WriteString(head.resume_page);
    out.WriteInt32(head.resume_target);
    parts.bases.SaveToStream(out);
    parts.histories.SaveToStream(out);
    parts.call_man.SaveState(out);
    parts.params.SaveVariables(out);
    parts.db.SaveTables(out, tcOrdinary);
}

TGameBlockHead ReadGameBlockHead(TByteReader& in) {
    TGameBlockHead head;
    head.version = in.ReadInt32();
    // An old block is refused before any further field is read. The message is converted to CP932
    // like the engine's other texts.
    if (head.version < kOldestGameBlock)
        throw EReadError(Utf8ToCp932(
            "セーブファイルの形式が古いため読めません\r\nsave.dat を削除してから実行してください"));
    head.caption = in.ReadString();
    head.resume_page = in.ReadString();
    head.resume_target = in.ReadInt32();
    return head;
}

void ReadGameBlockBody(TByteReader& in, int32_t version, const TGameParts& parts) {
    parts.bases.LoadFromStream(in, version);
    parts.histories.LoadFromStream(in, version);
    parts.call_man.LoadState(in, version);
    parts.params.LoadVariables(in, version);
    // Blocks of version 122 or older hold no ordinary tables, so the database is left untouched.
    if (version > kTablesAfterVersion) parts.db.LoadTables(in, tcOrdinary);
}

void ReloadMessageWindows(TKisoBaseList& bases) {
    for (TKisoObject* object : bases.Objects()) {
        if (object->Kind() == LT_MES) static_cast<TKisoMes*>(object)->ReloadAfterLoad();
    }
}

void WriteStatusBlock(TByteWriter& out, const TStatusParts& parts) {
    char header[kStatusHeaderSize + 1];
    // The buffer has room for the terminator, but only the nine header characters go into the
    // stream.
    std::snprintf(header, sizeof header, "Status%.3d", kStatusBlockVersion);
    out.WriteBytes(std::string_view(header, kStatusHeaderSize));
    parts.params.SaveStatus(out);
    parts.reads.SaveToStream(out);
    // When the image cache exists, its switch is the current one; otherwise the copy kept in
    // parts.dither is used.
    out.WriteBool(parts.images ? parts.images->Dither() : parts.dither);
    parts.db.SaveTables(out, tcStatus);
}

void ReadStatusBlock(std::string_view entry, const TStatusParts& parts) {
    TByteReader in(entry, "STATUSSAVEDATA");
    int32_t version = 0;
    // Data shorter than the header, or not beginning with "Status", is read from offset 0 as
    // version 0.
    if (entry.size() >= kStatusHeaderSize && entry.starts_with(kStatusHeader)) {
        version = StatusVersion(entry.substr(kStatusHeader.size(), 3));
        in.Skip(kStatusHeaderSize);
    }
    parts.params.LoadStatus(in, version);
    parts.reads.LoadFromStream(in, version);
    if (parts.images) {
        // The cache reads its own part of the stream, and the switch is copied back from it
        // afterwards.
        parts.images->LoadFromStream(in, version);
        parts.dither = parts.images->Dither();
    } else if (version > 100) {
        // Without the cache, the switch is stored only in versions after 100.
        parts.dither = in.ReadBool();
    }
    // The status tables start at version 103, so a headerless block never reads them.
    if (version >= kStatusTablesVersion) parts.db.LoadTables(in, tcStatus);
}

}  // namespace kiso
