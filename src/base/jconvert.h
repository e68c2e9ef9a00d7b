#pragma once

#include <string>
#include <string_view>

namespace kiso {

// Character-wise operations on Shift-JIS text. A character is a lead byte with the byte after it,
// or a single byte; a lead byte at the very end is a character of its own. Positions and counts
// are 1-based and in characters unless they say bytes. None of them reads past the end of its
// input, whatever the bytes are.

int JLength(std::string_view s);
// 1-based byte position of the n-th character; n <= 1 gives 1, n past the last character gives
// the position just after the end.
int JCharPos(std::string_view s, int n);
// Lead byte * 256 + second byte, or the byte itself; 0 when there is no n-th character.
int JCharCode(std::string_view s, int n);
// Whether byte `index` (1-based, in bytes) is the second byte of a double-byte character. Raises
// EKisoError "Illegal Index" when index is not within 1..s.size().
bool JIsTrailByte(std::string_view s, int index);
// Character number at which sub first occurs in s, 0 when it does not or sub is empty. A match
// only ever starts at the first byte of a character.
int JPos(std::string_view sub, std::string_view s);
// Characters start .. start + count - 1, clipped to the text. Scripts rely on a quirk: with
// start <= 1 a non-empty text yields at least its first character, even for count <= 0.
std::string JCopy(std::string_view s, int start, int count);
// s with sub inserted before character `index` (<= 0 counts as 1); appended when s is shorter.
std::string JInsert(std::string_view sub, std::string_view s, int index);
// s without up to `count` characters from character `index` on (<= 0 counts as 1).
std::string JDelete(std::string_view s, int index, int count);
// Cuts the text before the first byte (at a character start) that is any byte of `delimiters`;
// returns it and removes it and that byte from s. Without a delimiter, returns all of s and empties
// it.
std::string JSplitToken(std::string& s, std::string_view delimiters);
// s without leading and trailing half-width (20) and full-width (81 40) spaces; nothing else.
std::string JTrim(std::string_view s);
// Script escapes in quoted text: \" and \\ give the second character, \n gives CR LF, any other
// backslash stays.
std::string UnescapeText(std::string_view s);

// Half-width ASCII and katakana to their full-width JIS X 0208 forms; a katakana with a following
// voiced or semi-voiced mark becomes the one composed character where that exists. Double-byte
// characters are kept; single bytes without a full-width form (control characters among them) are
// dropped.
std::string HanToZen(std::string_view s);
// The reverse: full-width characters with a half-width form become it (a voiced katakana the base
// and its mark), “ becomes '"' as ” does; other double-byte characters are dropped, single bytes
// kept.
std::string ZenToHan(std::string_view s);

// EUC-JP text as Shift-JIS, byte by byte as fetched pages are read: 0x00 becomes a space, 0x01-0x80
// and 0xFF are kept, 0x8E with the byte after it is that half-width katakana byte, and any other
// byte with the one after it is a JIS X 0208 pair (both bytes' high bits dropped) converted by the
// JIS to Shift-JIS rule. A pair's first byte at the very end has no second one and is dropped.
std::string EucJpToShiftJis(std::string_view s);

}  // namespace kiso
