/*
 * Reads and writes a compiled page: its version, its result type, a table of property sets indexed
 * by command kind, and then the command records. Each record has a fixed head (kind byte, depth,
 * disabled, continue, line) followed by the command's own fields. The command lists those fields
 * through VisitFields, and TRecordReader and TRecordWriter turn each visit into the matching read
 * or write, so one field list drives both directions in the same order. A property-set table of
 * any other shape is kept as raw bytes and written back unchanged. The page owns its commands and,
 * when destroyed with a parameter collection, removes its page scope from it.
 */
#include "script/page.h"

#include <algorithm>

#include "base/cp932.h"
#include "expr/store.h"

namespace kiso {
namespace {

// The smallest command record: kind byte, depth, disabled, continue, line.
constexpr size_t kMinCommandBytes = 11;
// An expression holds at least its operation count.
constexpr size_t kMinExprBytes = 4;

class TRecordReader : public TFieldVisitor {
  public:
    explicit TRecordReader(TByteReader& in) : in_(in) {}
    void Str(TField, std::string& value) override { value = in_.ReadString(); }
    void Int(TField, int32_t& value) override { value = in_.ReadInt32(); }
    void Target(TField, int32_t& value) override { value = in_.ReadInt32(); }
    void Byte(TField, uint8_t& value) override { value = in_.ReadByte(); }
    void Expr(TField, TKisoParser& value) override { value.ReadCompiled(in_); }
    // The list is cleared first, so earlier entries are replaced rather than added to.
    void ExprList(TField, TExprList& list) override {
        const int32_t n = in_.ReadCount(kMinExprBytes);
        list.clear();
        list.reserve(static_cast<size_t>(n));
        for (int32_t i = 0; i < n; ++i) {
            list.push_back(std::make_unique<TKisoParser>());
            list.back()->ReadCompiled(in_);
        }
    }
    void Data(TField, std::string& bytes) override { bytes = in_.ReadString(); }
    // No count is stored: the number of expressions comes from props.Count(), so reading and
    // writing must see the same property list.
    void Props(TPropList& props) override {
        for (size_t i = 0; i < props.Count(); ++i)
            props.ExprAt(i).ReadCompiled(in_);
    }

  private:
    TByteReader& in_;
};

class TRecordWriter : public TFieldVisitor {
  public:
    explicit TRecordWriter(TByteWriter& out) : out_(out) {}
    void Str(TField, std::string& value) override { out_.WriteString(value); }
    void Int(TField, int32_t& value) override { out_.WriteInt32(value); }
    void Target(TField, int32_t& value) override { out_.WriteInt32(value); }
    void Byte(TField, uint8_t& value) override { out_.WriteByte(value); }
    void Expr(TField, TKisoParser& value) override { value.WriteCompiled(out_); }
    void ExprList(TField, TExprList& list) override {
        out_.WriteCount(list.size());
        for (auto& expr : list)
            expr->WriteCompiled(out_);
    }
    void Data(TField, std::string& bytes) override { out_.WriteString(bytes); }
    void Props(TPropList& props) override {
        for (size_t i = 0; i < props.Count(); ++i)
            props.ExprAt(i).WriteCompiled(out_);
    }

  private:
    TByteWriter& out_;
};

}  // namespace

// The page name is prefixed with byte 0x01; "main" becomes "\x01main".
std::string PageScopeName(std::string_view page_name) {
    std::string name(1, '\x01');
    name.append(page_name);
    return name;
}

TPage::TPage(std::string name, TParamCollection* params)
    : name_(std::move(name)), params_(params) {}

TPage::~TPage() {
    commands_.clear();
    if (!params_) return;
    // The scope is deleted only if the collection holds one for this page.
    if (TParamCollectionItem* scope = params_->Find(PageScopeName(name_)))
        params_->Delete(scope->Index());
}

void TPage::Load(TByteReader& in) {
    version_ = in.ReadInt32();
    // For a version newer than kNewestPageVersion, nothing after the version is read and the other
    // fields keep their values. Save then writes only the version back.
    if (version_ > kNewestPageVersion) return;
    if (version_ < kOldestPageVersion)
        throw EPageRebuild(name_ + "\r\n" + Utf8ToCp932("リビルドしてください"));
    result_type_ = in.ReadByte();
    ReadPropertySets(in);
    ReadCommands(in);
}

void TPage::ReadPropertySets(TByteReader& in) {
    sets_ = {};
    raw_table_.reset();
    const int32_t entries = in.ReadInt32();
    const int32_t entry_size = in.ReadInt32();
    if (entries < 0 || entry_size < 0 ||
        static_cast<uint64_t>(entries) * static_cast<uint64_t>(entry_size) > in.Remaining())
        in.Fail("property-set table larger than the page", in.Position() - 8);
    const std::string_view table =
        in.ReadBytes(static_cast<size_t>(entries) * static_cast<size_t>(entry_size));
    // Entries past the last kind, and bytes past the 21 of an entry, are not used.
    const size_t kept = std::min<size_t>(static_cast<size_t>(entry_size), kPropertySetBytes);
    for (int32_t i = 0; i < std::min(entries, kCommandKindCount); ++i)
        std::copy_n(table.begin() + static_cast<ptrdiff_t>(i) * entry_size, kept, sets_[i].begin());
    // Any other shape is kept whole, so Save writes exactly the bytes that were read.
    if (entries != kCommandKindCount || entry_size != kPropertySetBytes)
        raw_table_ = TRawTable{entries, entry_size, std::string(table)};
}

void TPage::ReadCommands(TByteReader& in) {
    const int32_t count = in.ReadCount(kMinCommandBytes);
    commands_.clear();
    commands_.reserve(static_cast<size_t>(count));
    TRecordReader reader(in);
    for (int32_t i = 0; i < count; ++i) {
        // The command is made from its kind byte first, and its head fields are filled afterwards.
        TCommand& command = AddCommand(in.ReadByte());
        command.depth_ = in.ReadInt32();
        command.disabled_ = in.ReadByte();
        command.continue_ = in.ReadByte();
        command.line_ = in.ReadInt32();
        command.VisitFields(reader);
    }
}

void TPage::Save(TByteWriter& out) const {
    out.WriteInt32(version_);
    // Mirrors Load: a page too new for this code keeps only its version.
    if (version_ > kNewestPageVersion) return;
    out.WriteByte(result_type_);
    WritePropertySets(out);
    out.WriteCount(commands_.size());
    TRecordWriter writer(out);
    for (const auto& command : commands_) {
        out.WriteByte(command->kind_byte_);
        out.WriteInt32(command->depth_);
        out.WriteByte(command->disabled_);
        out.WriteByte(command->continue_);
        out.WriteInt32(command->line_);
        command->VisitFields(writer);
    }
}

void TPage::WritePropertySets(TByteWriter& out) const {
    // While a raw table is held, it is written in place of sets_, so changes made to sets_ alone
    // are not saved.
    if (raw_table_) {
        out.WriteInt32(raw_table_->entries);
        out.WriteInt32(raw_table_->entry_size);
        out.WriteBytes(raw_table_->bytes);
        return;
    }
    out.WriteInt32(kCommandKindCount);
    out.WriteInt32(kPropertySetBytes);
    for (const TPropertySet& set : sets_)
        out.WriteBytes({reinterpret_cast<const char*>(set.data()), set.size()});
}

void TPage::SetRawTable(TRawTable table) {
    sets_ = {};
    // A negative entry_size makes kept 0.
    const size_t kept =
        std::min<size_t>(static_cast<size_t>(std::max(table.entry_size, 0)), kPropertySetBytes);
    for (int32_t i = 0; i < std::min(table.entries, kCommandKindCount); ++i) {
        const size_t at = static_cast<size_t>(i) * static_cast<size_t>(table.entry_size);
        // Each entry is bounds-checked, and entries running past the bytes stay zero. The table is
        // kept even if it has the usual shape, so it is always written raw.
        if (at + kept <= table.bytes.size())
            std::copy_n(table.bytes.begin() + static_cast<ptrdiff_t>(at), kept, sets_[i].begin());
    }
    raw_table_ = std::move(table);
}

TCommand& TPage::AddCommand(uint8_t kind_byte) {
    commands_.push_back(NewCommand(kind_byte, *this));
    return *commands_.back();
}

// Returns the index of the first command that is the named label, or -1 if there is none.
int TPage::FindLabel(std::string_view name) const {
    for (size_t i = 0; i < commands_.size(); ++i) {
        if (commands_[i]->IsLabel(name)) return static_cast<int>(i);
    }
    return -1;
}

// Matches by identity, not by content.
int TPage::IndexOf(const TCommand& command) const {
    for (size_t i = 0; i < commands_.size(); ++i) {
        if (commands_[i].get() == &command) return static_cast<int>(i);
    }
    return -1;
}

}  // namespace kiso
