/*
 * Carries out the reading and writing walks over a record's fields, and converts frame counts from
 * old files. The reader and writer never look at the field name. They move each value through the
 * byte stream in the order of the initializer list, so the pointer order in each visitor call is
 * the file order.
 */
#include "motion/kmtfields.h"

#include "base/rect.h"

namespace kiso {

void TFieldReader::Ints(std::string_view, std::initializer_list<int32_t*> values) {
    for (int32_t* v : values)
        *v = in_.ReadInt32();
}

void TFieldReader::Bytes(std::string_view, std::initializer_list<uint8_t*> values) {
    for (uint8_t* v : values)
        *v = in_.ReadByte();
}

void TFieldReader::Reals(std::string_view, std::initializer_list<double*> values) {
    for (double* v : values)
        *v = in_.ReadDouble();
}

void TFieldReader::Text(std::string_view, std::string& value) {
    value = in_.ReadString();
}

void TFieldWriter::Ints(std::string_view, std::initializer_list<int32_t*> values) {
    for (int32_t* v : values)
        out_.WriteInt32(*v);
}

void TFieldWriter::Bytes(std::string_view, std::initializer_list<uint8_t*> values) {
    for (uint8_t* v : values)
        out_.WriteByte(*v);
}

void TFieldWriter::Reals(std::string_view, std::initializer_list<double*> values) {
    for (double* v : values)
        out_.WriteDouble(*v);
}

void TFieldWriter::Text(std::string_view, std::string& value) {
    out_.WriteString(value);
}

void DoubleOldFrames(const TFieldVisitor& fields, std::initializer_list<int32_t*> values) {
    // Has(107) is true for the writer and for files of version 107 and up, so only older files are
    // changed; 1.5e9 saturates to INT32_MAX instead of wrapping.
    if (fields.Has(107)) return;
    for (int32_t* v : values)
        *v = SaturateToInt32(int64_t{*v} * 2);
}

}  // namespace kiso
