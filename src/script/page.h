#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/bytestream.h"
#include "base/errors.h"
#include "base/lists.h"
#include "script/command.h"

namespace kiso {

class TParamCollection;

// The page versions the player reads: below the first it asks for a rebuild, above the last the
// page loads empty.
inline constexpr int32_t kOldestPageVersion = 103;
inline constexpr int32_t kNewestPageVersion = 113;
// The version of a page created empty.
inline constexpr int32_t kEmptyPageVersion = 104;

// A page too old to run; its message is the page name, CR LF and the request to rebuild.
class EPageRebuild : public EKisoError {
  public:
    using EKisoError::EKisoError;
};

// A compiled script page (.ksb): the property sets of the component kinds and the commands.
class TPage {
  public:
    // params, when given, holds the page's local scope, which goes with the page.
    explicit TPage(std::string name, TParamCollection* params = nullptr);
    ~TPage();
    TPage(const TPage&) = delete;
    TPage& operator=(const TPage&) = delete;

    // Reads a page file. Raises EReadError for damaged data, "不正なコマンド" for a kind above
    // 60 and EPageRebuild for a version below 103. Bytes after the page are left unread.
    void Load(TByteReader& in);
    // Writes the page in the layout it was read in.
    void Save(TByteWriter& out) const;

    const std::string& Name() const { return name_; }
    int32_t Version() const { return version_; }
    void SetVersion(int32_t version) { version_ = version; }
    uint8_t ResultType() const { return result_type_; }
    void SetResultType(uint8_t type) { result_type_ = type; }

    int Count() const { return static_cast<int>(commands_.size()); }
    TCommand& Command(int index) const { return *commands_[static_cast<size_t>(index)]; }
    // Appends a command of the kind byte, its property list made from the kind's set.
    TCommand& AddCommand(uint8_t kind_byte);
    // The index of the first label of that name (compared exactly), or -1.
    int FindLabel(std::string_view name) const;
    int IndexOf(const TCommand& command) const;

    const TPropertySet& PropertySet(uint8_t kind) const { return sets_[kind]; }
    void SetPropertySet(uint8_t kind, const TPropertySet& set) { sets_[kind] = set; }

    // The property-set table as stored, when it is not 61 entries of 21 bytes: written back as
    // read. nullptr for the usual table.
    struct TRawTable {
        int32_t entries = 0;
        int32_t entry_size = 0;
        std::string bytes;
    };
    const TRawTable* RawTable() const { return raw_table_ ? &*raw_table_ : nullptr; }
    void SetRawTable(TRawTable table);

  private:
    void ReadPropertySets(TByteReader& in);
    void WritePropertySets(TByteWriter& out) const;
    void ReadCommands(TByteReader& in);

    int32_t version_ = kEmptyPageVersion;
    uint8_t result_type_ = 1;
    TObjList<TCommand> commands_;
    std::string name_;
    std::array<TPropertySet, kCommandKindCount> sets_{};
    std::optional<TRawTable> raw_table_;
    TParamCollection* params_;
};

// The page's local scope: the variable named with the byte 0x01 and the page name.
std::string PageScopeName(std::string_view page_name);

}  // namespace kiso
