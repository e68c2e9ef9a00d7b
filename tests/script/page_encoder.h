/*
 * Writes page files byte by byte, on its own and without the page writer, so that the loader and
 * the listing code can be checked against hand-made input, including layouts and values the writer
 * would never produce. ExprBytes turns expression text into its stored form through the expression
 * compiler. PageEncoder gathers a header setting, a property-set table and a body of command
 * records. Cmd and the usual-command helpers append to the body and count the records. Build then
 * puts the header, the table, the record count and the body together. Build reads the state
 * without changing it, so it can be called again after more commands are added.
 */
#pragma once

// Writes pages byte by byte from the format's description, independently of the page writer, so
// that the reader is checked against the layout and not against itself.
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "base/bytestream.h"
#include "expr/compiler.h"

namespace kiso::test {

// The byte form of an expression: empty text gives an expression without operations.
inline std::string ExprBytes(const std::string& text) {
    // Only empty text skips the compiler; any other text goes through TBuildKisoParser, so its
    // bytes match what the compiler itself writes.
    std::string bytes;
    TByteWriter out(bytes);
    if (text.empty()) {
        out.WriteInt32(0);
        return bytes;
    }
    TBuildKisoParser builder;
    builder.Compile(text);
    builder.WriteCompiled(out);
    return bytes;
}

class PageEncoder {
  public:
    // Version 113 and result type 1 go into the header by default; Wait uses the version to decide
    // whether to write its third expression.
    explicit PageEncoder(int32_t version = 113, uint8_t result_type = 1)
        : version_(version), result_type_(result_type) {}

    // The property identifiers stored by a component kind.
    void SetProps(uint8_t kind, std::vector<int> ids) { props_[kind] = std::move(ids); }
    // Table layout other than 61 entries of 21 bytes; extra bytes of each entry are filled with
    // 0xEE so that a reader that keeps them shows it.
    void SetTableLayout(int32_t entries, int32_t entry_size) {
        entries_ = entries;
        entry_size_ = entry_size;
    }

    // Starts a command record: kind byte and the base record.
    PageEncoder& Cmd(uint8_t kind_byte, int32_t depth = 0, uint8_t continues = 1, int32_t line = 0,
                     uint8_t disabled = 0) {
        ++count_;
        Byte(kind_byte);
        I32(depth);
        Byte(disabled);
        Byte(continues);
        I32(line ? line : count_);
        return *this;
    }
    PageEncoder& Byte(uint8_t b) {
        body_.push_back(static_cast<char>(b));
        return *this;
    }
    PageEncoder& I32(int32_t v) {
        // Copies the four bytes of v in the host's byte order, with no conversion.
        char b[4];
        std::memcpy(b, &v, 4);
        body_.append(b, 4);
        return *this;
    }
    PageEncoder& Str(const std::string& s) {
        // A string is an int32 length followed by its bytes, with no terminator; Str("") writes
        // just four zero bytes.
        I32(static_cast<int32_t>(s.size()));
        body_ += s;
        return *this;
    }
    PageEncoder& E(const std::string& text) {
        body_ += ExprBytes(text);
        return *this;
    }

    // The usual commands, at a depth.
    PageEncoder& If(int32_t d, const std::string& c) { return Cmd(0, d).E(c); }
    PageEncoder& Elseif(int32_t d, const std::string& c) { return Cmd(1, d).E(c); }
    PageEncoder& Else(int32_t d) { return Cmd(2, d); }
    PageEncoder& Label(int32_t d, const std::string& name) { return Cmd(3, d).Str(name); }
    PageEncoder& Jump(int32_t d, const std::string& page, int32_t target, const std::string& c) {
        return Cmd(4, d).Str(page).I32(target).E(c);
    }
    PageEncoder& Call(int32_t d, const std::string& page, int32_t target, const std::string& result,
                      const std::string& c, const std::vector<std::string>& args = {}) {
        // Call stores page, target, result name and condition, then an int32 argument count and
        // that many expressions.
        Cmd(5, d).Str(page).I32(target).Str(result).E(c).I32(static_cast<int32_t>(args.size()));
        for (const auto& a : args)
            E(a);
        return *this;
    }
    PageEncoder& Exit(int32_t d, const std::string& c) { return Cmd(6, d).E(c); }
    PageEncoder& Wait(int32_t d, const std::string& c, const std::string& ms,
                      const std::string& uninterruptible = "") {
        Cmd(7, d).E(c).E(ms);
        // The uninterruptible expression exists only in versions after 106; at 106 and below a
        // Wait ends after its two expressions.
        if (version_ > 106) E(uninterruptible);
        return *this;
    }
    PageEncoder& Calc(int32_t d, const std::string& e, uint8_t continues = 1) {
        return Cmd(14, d, continues).E(e);
    }
    PageEncoder& VarNew(int32_t d, const std::string& name, uint8_t type, const std::string& value,
                        uint8_t scope) {
        return Cmd(15, d).Str(name).Byte(type).E(value).Byte(scope);
    }
    PageEncoder& While(int32_t d, const std::string& c, int32_t exit) {
        return Cmd(31, d).E(c).I32(exit);
    }
    PageEncoder& WhileInit(int32_t d, const std::string& e) { return Cmd(32, d).E(e); }
    PageEncoder& WhileLoop(int32_t d, const std::string& e, int32_t head) {
        return Cmd(33, d).E(e).I32(head);
    }
    PageEncoder& Break(int32_t d, const std::string& c, int32_t target) {
        return Cmd(34, d).E(c).I32(target);
    }
    PageEncoder& Continue(int32_t d, const std::string& c, int32_t target) {
        return Cmd(35, d).E(c).I32(target);
    }
    PageEncoder& PCReset(int32_t d, const std::string& page, int32_t target, bool full) {
        // Both commands store a trailing flag byte; PCReset sets it from full, while Reset always
        // writes 0.
        return Cmd(40, d).Str(page).I32(target).Byte(full ? 1 : 0);
    }
    PageEncoder& Reset(int32_t d, const std::string& page, int32_t target) {
        return Cmd(41, d).Str(page).I32(target).Byte(0);
    }
    PageEncoder& Terminate(int32_t d) { return Cmd(45, d); }
    PageEncoder& DoEvent(int32_t d) { return Cmd(46, d); }

    int32_t Count() const { return count_; }

    // Layout: int32 version, result-type byte, int32 entry count, int32 entry size, the table,
    // int32 command count, then the records. The count is written only here, so commands added
    // after an earlier Build are still counted.
    std::string Build() const {
        std::string out;
        auto i32 = [&](int32_t v) {
            char b[4];
            std::memcpy(b, &v, 4);
            out.append(b, 4);
        };
        i32(version_);
        out.push_back(static_cast<char>(result_type_));
        i32(entries_);
        i32(entry_size_);
        // Impossible layouts get their header only: the reader must refuse them from that.
        const bool writable = entries_ >= 0 && entry_size_ >= 0 &&
                              int64_t{entries_} * entry_size_ < (int64_t{1} << 20);
        for (int32_t k = 0; writable && k < entries_; ++k) {
            std::string entry(static_cast<size_t>(entry_size_), '\0');
            for (size_t b = 21; b < entry.size(); ++b)
                entry[b] = '\xEE';
            // Entry k belongs to command kind k, so a set given for a kind at or past the entry
            // count is never written. For example, kind 65 in a 61-entry table is dropped.
            auto found = props_.find(static_cast<uint8_t>(k));
            if (found != props_.end()) {
                for (int id : found->second) {
                    // An id sets bit id & 7 of byte id >> 3. Id 79 lands in byte 9, bit 7, and 162
                    // in byte 20, bit 2. Ids whose byte lies past the entry are dropped, so 79
                    // needs an entry of at least 10 bytes.
                    if (static_cast<size_t>(id >> 3) < entry.size())
                        entry[static_cast<size_t>(id >> 3)] |= static_cast<char>(1 << (id & 7));
                }
            }
            out += entry;
        }
        i32(count_);
        out += body_;
        return out;
    }

  private:
    int32_t version_;
    uint8_t result_type_;
    int32_t entries_ = 61;
    int32_t entry_size_ = 21;
    // Property ids listed per kind, kept until Build turns them into table bits.
    std::map<uint8_t, std::vector<int>> props_;
    int32_t count_ = 0;
    // Command records in the order they were added; each Cmd and each helper writes straight into
    // it.
    std::string body_;
};

}  // namespace kiso::test
