/*
 * Builds a test page holding one command of each kind from 0 to 60, with each command's operands
 * laid out for the page version. IsComponentKind decides which kinds share the component encoding.
 * SetSampleProps gives each of those kinds except 8 a four-entry property set. EncodeSample
 * appends one command and its operands, some of which are written only above given versions.
 * AllKindsPage registers the property sets before any command is encoded, then builds the bytes.
 */
#pragma once

// A sample record of every command kind, written from the layout table: the property sets of
// the component kinds, and an encoder that appends a command of any kind at a page version.
#include <string>

#include "page_encoder.h"

namespace kiso::test {

// Each listed kind except 8 gets a four-entry property set in SetSampleProps and four expressions
// in EncodeSample, so the two places stay in step through this one list.
inline bool IsComponentKind(int kind) {
    switch (kind) {
        case 8:
        case 9:
        case 10:
        case 11:
        case 12:
        case 23:
        case 24:
        case 25:
        case 30:
        case 36:
        case 37:
        case 42:
        case 43:
        case 44:
        case 48:
        case 49:
        case 50:
        case 51:
        case 52:
        case 53:
        case 54:
        case 56:
        case 59:
        case 60:
            return true;
        default:
            return false;
    }
}

// Component kinds store a few properties each (kind 8 none at all).
inline void SetSampleProps(PageEncoder& page) {
    for (int kind = 0; kind <= 60; ++kind) {
        // Kind 8 gets no set, which matches the bare command EncodeSample writes for it. For kind
        // 30 the set is {0, 30, 130, 162}.
        if (IsComponentKind(kind) && kind != 8)
            page.SetProps(static_cast<uint8_t>(kind), {0, kind, 100 + kind % 50, 162});
    }
}

// Appends a command of the kind with a record for the page version.
inline void EncodeSample(PageEncoder& p, int kind, int32_t version) {
    // The fields after the kind vary with it, so neighbouring commands differ: kind 7 gets 1, 1
    // and 1007.
    p.Cmd(static_cast<uint8_t>(kind), kind % 3, static_cast<uint8_t>(kind % 2), 1000 + kind);
    auto exprs = [&](int n) {
        // Even positions get an expression text and odd ones an empty text, so exprs(4) appends
        // "x0 + 1", empty, "x2 + 1", empty.
        for (int i = 0; i < n; ++i)
            p.E(i % 2 ? std::string() : std::string("x").append(std::to_string(i)).append(" + 1"));
    };
    if (IsComponentKind(kind)) {
        if (kind != 8) exprs(4);
        // The last two component kinds carry a list after their properties: a flag, a count of 2
        // and that many string expressions.
        if (kind == 59 || kind == 60) {
            p.E("TRUE").I32(2).E("\"a\"").E("\"b\"");
        }
        // Component kinds return here, so the switch below only sees the other kinds, each of
        // which from 0 to 60 has a case.
        return;
    }
    switch (kind) {
        case 0:
        case 1:
        case 6:
        case 14:
        case 19:
        case 26:
        case 28:
        case 32:
        case 39:
        case 55:
            p.E("a == 1");
            break;
        case 2:
        case 22:
        case 45:
        case 46:
        case 47:
            // These kinds carry no operands after the command header.
            break;
        case 3:
        case 16:
            p.Str(std::string("name").append(std::to_string(kind)));
            break;
        case 27:
            p.Str("some comment");
            break;
        case 4:
            p.Str("page.ksb").I32(3).E("TRUE");
            break;
        case 5:
            p.Str("page.ksb").I32(2).Str("res").E("TRUE").I32(2).E("1").E("\"two\"");
            break;
        case 7:
            exprs(2);
            // Version-gated operands are written only for pages newer than the given version: a
            // page at 106 gets two expressions here, and one at 107 gets three.
            if (version > 106) p.E("TRUE");
            break;
        case 13:
            exprs(4);
            p.I32(2).E("\"a\"").E("\"b\"");
            exprs(3);
            if (version > 100) p.E("\"rule.brm\"");
            if (version > 106) p.E("FALSE");
            break;
        case 15:
            p.Str("v").Byte(2).E("1.5").Byte(3);
            break;
        case 17:
            p.E("\"c\"").E("3").Str("dest");
            break;
        case 18:
            exprs(3);
            break;
        case 20:
            // The explicit length of 4 keeps the bytes after the embedded zero, which a C string
            // literal alone would cut off.
            p.Str(std::string("\x01\x02\x00\x03", 4));
            exprs(3);
            if (version > 106) p.E("TRUE");
            break;
        case 21:
            exprs(3);
            if (version > 106) p.E("TRUE");
            break;
        case 29:
            exprs(4);
            if (version > 110) p.E("\"fmt\"");
            break;
        case 31:
        case 34:
        case 35:
            // Kind 31 gets 9 as its number; kinds 34 and 35 get -1.
            p.E("i < 3").I32(kind == 31 ? 9 : -1);
            break;
        case 33:
            p.E("i = i + 1").I32(4);
            break;
        case 38:
            p.E("1").Str("resume.ksb");
            // Only pages above 104 hold this number between the name and the caption.
            if (version > 104) p.I32(7);
            p.E("\"caption\"");
            break;
        case 40:
        case 41:
            p.Str("page.ksb").I32(5).Byte(1);
            break;
        case 57:
            exprs(6);
            if (version > 107) p.E("TRUE");
            break;
        case 58:
            p.E("\"w\"");
            if (version > 110) p.E("\"fmt\"");
            break;
    }
}

// A page holding one command of every kind.
inline std::string AllKindsPage(int32_t version) {
    // The property sets are registered before any command is appended.
    PageEncoder page(version);
    SetSampleProps(page);
    for (int kind = 0; kind <= 60; ++kind)
        EncodeSample(page, kind, version);
    return page.Build();
}

}  // namespace kiso::test
