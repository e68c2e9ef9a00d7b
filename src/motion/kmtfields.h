#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "base/bytestream.h"

namespace kiso {

// The newest layout of motion and cinema files; writers always write it.
inline constexpr int32_t kNewestFilmVersion = 108;

// One walk over the fields of a film's header or of a track record, in file order. The same walk
// reads a file of any version, writes the newest one, and prints and parses the readable
// listing, so the four can never disagree about a field. A field is a name and one or more values
// of one type, as the listing shows them on one line.
class TFieldVisitor {
  public:
    virtual ~TFieldVisitor() = default;

    // Whether the record holds the fields that came with `version`: always, except while reading
    // a file of an older version. Records also use it to convert what older files stored.
    virtual bool Has(int32_t version) const { return version <= kNewestFilmVersion; }

    virtual void Ints(std::string_view name, std::initializer_list<int32_t*> values) = 0;
    virtual void Bytes(std::string_view name, std::initializer_list<uint8_t*> values) = 0;
    virtual void Reals(std::string_view name, std::initializer_list<double*> values) = 0;
    virtual void Text(std::string_view name, std::string& value) = 0;
};

// Reads the fields from a file of the given version.
class TFieldReader final : public TFieldVisitor {
  public:
    TFieldReader(TByteReader& in, int32_t version) : in_(in), version_(version) {}

    bool Has(int32_t version) const override { return version_ >= version; }
    void Ints(std::string_view name, std::initializer_list<int32_t*> values) override;
    void Bytes(std::string_view name, std::initializer_list<uint8_t*> values) override;
    void Reals(std::string_view name, std::initializer_list<double*> values) override;
    void Text(std::string_view name, std::string& value) override;

  private:
    TByteReader& in_;
    int32_t version_;
};

// Writes the fields in the newest layout.
class TFieldWriter final : public TFieldVisitor {
  public:
    explicit TFieldWriter(TByteWriter& out) : out_(out) {}

    void Ints(std::string_view name, std::initializer_list<int32_t*> values) override;
    void Bytes(std::string_view name, std::initializer_list<uint8_t*> values) override;
    void Reals(std::string_view name, std::initializer_list<double*> values) override;
    void Text(std::string_view name, std::string& value) override;

  private:
    TByteWriter& out_;
};

// Files of version 106 and older count frames at half the rate: their frame counts are doubled
// on reading (saturating, as a damaged file may hold anything).
void DoubleOldFrames(const TFieldVisitor& fields, std::initializer_list<int32_t*> values);

}  // namespace kiso
