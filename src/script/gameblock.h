#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/bytestream.h"

namespace kiso {

class TBrimMan;
class TCallMan;
class TDBManager;
class TKisoBaseList;
class TKisoHistoryFormatManager;
class TKisoReadList;
class TParamCollection;

// The version game blocks are written with, and the oldest one that can be read.
inline constexpr int32_t kGameBlockVersion = 138;
inline constexpr int32_t kOldestGameBlock = 107;
// The version status blocks are written with.
inline constexpr int32_t kStatusBlockVersion = 103;

// Everything of the engine a game save holds, in the order the block holds it.
struct TGameParts {
    TKisoBaseList& bases;
    TKisoHistoryFormatManager& histories;
    TCallMan& call_man;
    TParamCollection& params;
    TDBManager& db;
};

// The head of a game block: what it is and where the loaded game goes first.
struct TGameBlockHead {
    int32_t version = kGameBlockVersion;
    std::string caption;
    std::string resume_page;
    int32_t resume_target = 0;
};

// The whole game block: the head, then the base list, the history formats, the interpreter, the
// variables and the ordinary tables.
void WriteGameBlock(TByteWriter& out, const TGameBlockHead& head, const TGameParts& parts);
// The head; a block older than kOldestGameBlock raises EReadError with the old-format message.
TGameBlockHead ReadGameBlockHead(TByteReader& in);
// What follows the head, each part given the block's version. Raises EKisoError for damaged
// data, leaving the parts read so far as they are. The head's resume page is the caller's to
// start, and the message windows are then the caller's to lay out again.
void ReadGameBlockBody(TByteReader& in, int32_t version, const TGameParts& parts);
// After a load, once everything is read: every message window lays out its text again.
void ReloadMessageWindows(TKisoBaseList& bases);

// Everything the status block holds. The image cache may not exist yet (the status data is read
// before it is made): the dither switch is then kept in `dither`.
struct TStatusParts {
    TParamCollection& params;
    TKisoReadList& reads;
    TBrimMan* images;
    bool& dither;
    TDBManager& db;
};

// "Status103", the status variables, the read marks, the dither switch and the status tables.
void WriteStatusBlock(TByteWriter& out, const TStatusParts& parts);
// The version comes from the header; data without one is version 0, read from its start.
void ReadStatusBlock(std::string_view entry, const TStatusParts& parts);

}  // namespace kiso
