/*
 * Turns stored kind bytes into command objects and English names, builds the property expression
 * lists of component commands, reads and writes the tag that versions a command's saved state, and
 * evaluates expressions for commands. The name table and the factory table are both indexed by
 * TCommandKind, so entry k of each must belong to enum value k. NewCommand picks a factory by the
 * low seven bits of the stored byte. Evaluate runs an expression against the interpreter's
 * parameters and system functions, and IsTrue, EvalInt and EvalText turn its result, or the lack
 * of one, into a plain value.
 */
#include "script/command.h"

#include <cstring>

#include "base/cp932.h"
#include "base/errors.h"
#include "script/actioncoms.h"
#include "script/callman.h"
#include "script/controlcoms.h"
#include "script/page.h"

namespace kiso {
namespace {

// Entry k names enum value k, so a new kind must go into the enum, this table and kFactories at
// the same index.
constexpr std::string_view kKindNames[kCommandKindCount] = {
    "If",          "Elseif",    "Else",        "Label",      "Jump",         "Call",
    "Exit",        "Wait",      "BoxNew",      "ImgNew",     "MesNew",       "Timer",
    "Movie",       "Flip",      "Calc",        "VarNew",     "VarDel",       "GetProp",
    "SetProp",     "ObjDel",    "TextIns",     "MovieStop",  "ClrHist",      "Cinema",
    "Caption",     "Menu",      "MenuClose",   "Comment",    "TextClr",      "CallHist",
    "Button",      "While",     "WhileInit",   "WhileLoop",  "Break",        "Continue",
    "ParticleNew", "FireNew",   "GameSave",    "GameLoad",   "PCReset",      "Reset",
    "Sound",       "EditNew",   "MemoNew",     "Terminate",  "DoEvent",      "ClrRead",
    "MapImgNew",   "WaveNew",   "TileNew",     "SliderNew",  "ScrollbarNew", "GaugeNew",
    "CGCaption",   "MediaPlay", "PrevMenuNew", "PropMotion", "FormatHist",   "SaveCabinet",
    "LoadCabinet",
};

// Each instantiation is a plain function, so its address can go into the constexpr factory table.
template <class T>
std::unique_ptr<TCommand> Make(TPage& page) {
    return std::make_unique<T>(page);
}

using TFactory = std::unique_ptr<TCommand> (*)(TPage&);

// Same order as kKindNames: the class at index k is the one NewCommand builds for kind k.
constexpr TFactory kFactories[kCommandKindCount] = {
    Make<TComIf>,           Make<TComElseif>,     Make<TComElse>,      Make<TComLabel>,
    Make<TComJump>,         Make<TComCall>,       Make<TComExit>,      Make<TComWait>,
    Make<TComBoxNew>,       Make<TComImgNew>,     Make<TComMesNew>,    Make<TComTimer>,
    Make<TComMovie>,        Make<TComFlip>,       Make<TComCalc>,      Make<TComVarNew>,
    Make<TComVarDel>,       Make<TComGetProp>,    Make<TComSetProp>,   Make<TComObjDel>,
    Make<TComTextIns>,      Make<TComMovieStop>,  Make<TComClrHist>,   Make<TComCinema>,
    Make<TComCaption>,      Make<TComMenu>,       Make<TComMenuClose>, Make<TComComment>,
    Make<TComTextClr>,      Make<TComCallHist>,   Make<TComBtnNew>,    Make<TComWhile>,
    Make<TComWhileInit>,    Make<TComWhileLoop>,  Make<TComBreak>,     Make<TComContinue>,
    Make<TComParticleNew>,  Make<TComFireNew>,    Make<TComGameSave>,  Make<TComGameLoad>,
    Make<TComPCReset>,      Make<TComReset>,      Make<TComSound>,     Make<TComEditNew>,
    Make<TComMemoNew>,      Make<TComTerminate>,  Make<TComDoEvent>,   Make<TComClrRead>,
    Make<TComMapImgNew>,    Make<TComWaveNew>,    Make<TComTileNew>,   Make<TComSliderNew>,
    Make<TComScrollbarNew>, Make<TComGaugeNew>,   Make<TComCGCaption>, Make<TComMediaPlay>,
    Make<TComPrevMenuNew>,  Make<TComPropMotion>, Make<TComEntryHist>, Make<TComCabinetSave>,
    Make<TComCabinetLoad>,
};

// Written before a command's begun state; ReadSaveTag turns its digits into the number that the
// LoadState methods compare against.
constexpr std::string_view kSaveTag = "kiso100";

}  // namespace

std::string_view CommandKindName(uint8_t kind) {
    // Bytes 61 to 255 give an empty view instead of reading past the table.
    return kind < kCommandKindCount ? kKindNames[kind] : std::string_view();
}

void TPropList::Create(const TPropertySet& set) {
    // Cleared first, so calling Create again replaces the list instead of adding to it.
    items_.clear();
    for (int id = 0; id < kPropertyCount; ++id) {
        // Identifier id is bit id&7 of byte id>>3: identifier 10 is bit 2 of byte 1. The ascending
        // loop keeps the items in identifier order.
        if (set[static_cast<size_t>(id >> 3)] & (1u << (id & 7)))
            items_.emplace_back(static_cast<uint8_t>(id), std::make_unique<TKisoParser>());
    }
}

TKisoParser* TPropList::Find(int id) const {
    // Linear scan that returns the first item with that identifier.
    for (const auto& [item_id, expr] : items_) {
        if (item_id == id) return expr.get();
    }
    return nullptr;
}

int32_t TCommand::PageVersion() const {
    return page_->Version();
}

void TCommand::Execute(TCallMan&, int32_t& pc) {
    ++pc;
}

std::unique_ptr<TCommand> NewCommand(uint8_t kind_byte, TPage& page) {
    // The high bit is masked off only for the lookup; the full byte is kept on the command so that
    // writing restores it. A byte of 0x85 builds kind 5 (Call) and keeps 0x85.
    const uint8_t kind = kind_byte & 0x7F;
    // Checked after masking, so bytes whose low seven bits are 61 to 127 raise.
    if (kind >= kCommandKindCount) throw EKisoError(Utf8ToCp932("不正なコマンド"));
    std::unique_ptr<TCommand> command = kFactories[kind](page);
    command->kind_byte_ = kind_byte;
    return command;
}

int32_t ReadSaveTag(TByteReader& in) {
    const size_t start = in.Position();
    // With fewer than seven bytes left nothing is read.
    if (in.Remaining() < kSaveTag.size()) return 0;
    const std::string_view tag = in.ReadBytes(kSaveTag.size());
    // With the wrong prefix the reader goes back to start, and the caller reads those bytes as
    // state.
    if (tag.substr(0, 4) != "kiso") {
        in.Seek(start);
        return 0;
    }
    int32_t number = 0;
    for (char c : tag.substr(4)) {
        if (c < '0' || c > '9') return 0;
        // The digits fold into a decimal number: "100" gives 1, then 10, then 100.
        number = number * 10 + (c - '0');
    }
    return number;
}

void WriteSaveTag(TByteWriter& out) {
    out.WriteBytes(kSaveTag);
}

const TCustomParam* Evaluate(TKisoParser& expr, TCallMan& cm) {
    // An expression with no operations is not run, so an optional field that was left empty yields
    // nullptr.
    if (expr.Ops().empty()) return nullptr;
    expr.Execute(cm.Params(), cm.Funcs());
    return expr.Result();
}

bool IsTrue(TKisoParser& expr, TCallMan& cm) {
    const TCustomParam* value = Evaluate(expr, cm);
    // No value counts as false.
    return value && value->GetFlag() != 0;
}

int32_t EvalInt(TKisoParser& expr, TCallMan& cm, int32_t fallback) {
    const TCustomParam* value = Evaluate(expr, cm);
    return value ? value->GetInt() : fallback;
}

std::string EvalText(TKisoParser& expr, TCallMan& cm) {
    const TCustomParam* value = Evaluate(expr, cm);
    return value ? value->GetStr() : std::string();
}

}  // namespace kiso
