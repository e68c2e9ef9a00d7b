#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/bytestream.h"
#include "expr/parser.h"

namespace kiso {

class TCallMan;
class TPage;

// The command kinds, by the code stored in pages.
enum TCommandKind : uint8_t {
    ckIf,
    ckElseif,
    ckElse,
    ckLabel,
    ckJump,
    ckCall,
    ckExit,
    ckWait,
    ckBoxNew,
    ckImgNew,
    ckMesNew,
    ckTimer,
    ckMovie,
    ckFlip,
    ckCalc,
    ckVarNew,
    ckVarDel,
    ckGetProp,
    ckSetProp,
    ckObjDel,
    ckTextIns,
    ckMovieStop,
    ckClrHist,
    ckCinema,
    ckCaption,
    ckMenu,
    ckMenuClose,
    ckComment,
    ckTextClr,
    ckCallHist,
    ckBtnNew,
    ckWhile,
    ckWhileInit,
    ckWhileLoop,
    ckBreak,
    ckContinue,
    ckParticleNew,
    ckFireNew,
    ckGameSave,
    ckGameLoad,
    ckPCReset,
    ckReset,
    ckSound,
    ckEditNew,
    ckMemoNew,
    ckTerminate,
    ckDoEvent,
    ckClrRead,
    ckMapImgNew,
    ckWaveNew,
    ckTileNew,
    ckSliderNew,
    ckScrollbarNew,
    ckGaugeNew,
    ckCGCaption,
    ckMediaPlay,
    ckPrevMenuNew,
    ckPropMotion,
    ckEntryHist,
    ckCabinetSave,
    ckCabinetLoad,
};
inline constexpr int kCommandKindCount = 61;
// Property identifiers 0..162; a kind's property set is 21 bytes, bit i for identifier i.
inline constexpr int kPropertyCount = 163;
inline constexpr int kPropertySetBytes = 21;
using TPropertySet = std::array<uint8_t, kPropertySetBytes>;

// The English name of a kind ("If", "Jump", ...); empty above 60.
std::string_view CommandKindName(uint8_t kind);

using TExprList = std::vector<std::unique_ptr<TKisoParser>>;

// The property expressions of a component command: one per identifier of its kind's set, in
// increasing identifier order.
class TPropList {
  public:
    void Create(const TPropertySet& set);
    // The expression of identifier id, or nullptr when the kind does not store it.
    TKisoParser* Find(int id) const;
    size_t Count() const { return items_.size(); }
    int IdAt(size_t i) const { return items_[i].first; }
    TKisoParser& ExprAt(size_t i) const { return *items_[i].second; }

  private:
    std::vector<std::pair<uint8_t, std::unique_ptr<TKisoParser>>> items_;
};

// A field of a command record as listings name it; positional fields may be given without
// their key, in record order. An expression with a fallback takes it when a listing leaves the
// field out (a jump with no condition always jumps), and is written {} when it is empty.
struct TField {
    const char* key;
    bool positional = false;
    const char* fallback = nullptr;
};

// Walks the fields of a command record in record order, for the page version at hand: the one
// description of every layout that reading, writing and the listings share.
class TFieldVisitor {
  public:
    virtual ~TFieldVisitor() = default;
    virtual void Str(TField field, std::string& value) = 0;
    virtual void Int(TField field, int32_t& value) = 0;
    // A command index: a jump, call or loop target.
    virtual void Target(TField field, int32_t& value) = 0;
    virtual void Byte(TField field, uint8_t& value) = 0;
    virtual void Expr(TField field, TKisoParser& value) = 0;
    // An int32 count, then that many expressions.
    virtual void ExprList(TField field, TExprList& list) = 0;
    // An int32 count, then that many bytes.
    virtual void Data(TField field, std::string& bytes) = 0;
    virtual void Props(TPropList& props) = 0;
};

// One command of a page. The base record (depth, disabled, continue, line) is read by the page;
// each kind adds its own fields through VisitFields.
class TCommand {
  public:
    explicit TCommand(TPage& page) : page_(&page) {}
    virtual ~TCommand() = default;
    TCommand(const TCommand&) = delete;
    TCommand& operator=(const TCommand&) = delete;

    virtual uint8_t Kind() const = 0;
    virtual bool ContinuesFrame() const { return continue_ != 0; }
    virtual bool IsDisabled() const { return disabled_ != 0; }
    void SetDisabled(bool disabled) { disabled_ = disabled ? 1 : 0; }
    // While a begun command answers true, no event handler starts.
    virtual bool IsUninterruptible() const { return false; }
    virtual bool IsLabel(std::string_view /*name*/) const { return false; }
    virtual void VisitFields(TFieldVisitor& visitor) = 0;
    virtual void Begin(TCallMan& /*cm*/) {}
    virtual void Execute(TCallMan& cm, int32_t& pc);
    // The state of a command that has begun, written into a call frame or a save.
    virtual void SaveState(TByteWriter& /*out*/, const TCallMan& /*cm*/) const {}
    virtual void LoadState(TByteReader& /*in*/, TCallMan& /*cm*/) {}
    // A full program-counter reset discards the begun command.
    virtual void Abort(TCallMan& /*cm*/) {}
    // The frame ends after this command when it runs in an event handler.
    virtual bool YieldsAfter() const { return false; }

    TPage& Page() const { return *page_; }
    int32_t PageVersion() const;

    // The base record.
    uint8_t continue_ = 0;
    uint8_t disabled_ = 0;
    int32_t line_ = 0;
    int32_t depth_ = 0;
    // The kind byte as stored: the factory uses its low seven bits, the rest is written back.
    uint8_t kind_byte_ = 0;

  private:
    TPage* page_;
};

// The command of the kind byte (its low seven bits) for page; raises "不正なコマンド" above 60.
std::unique_ptr<TCommand> NewCommand(uint8_t kind_byte, TPage& page);

// The number of a save-data tag ("kiso100" gives 100). Without a tag the reader is left where it
// was and the answer is 0.
int32_t ReadSaveTag(TByteReader& in);
void WriteSaveTag(TByteWriter& out);

// The value of an expression after running it, or nullptr when it yields none.
const TCustomParam* Evaluate(TKisoParser& expr, TCallMan& cm);
// True when the expression yields a value that converts to true.
bool IsTrue(TKisoParser& expr, TCallMan& cm);
// The value as an integer or text; the fallback, or the empty text, when it yields none.
int32_t EvalInt(TKisoParser& expr, TCallMan& cm, int32_t fallback = 0);
std::string EvalText(TKisoParser& expr, TCallMan& cm);

}  // namespace kiso
