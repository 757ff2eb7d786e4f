// UTF-8 helpers for editing and measuring text by letters (code points), not bytes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zirh::utf8 {

// Number of code points.
size_t Length(std::string_view s);
// Byte offset of code point index i (clamped to the end).
size_t Offset(std::string_view s, size_t index);
// Length in bytes of the sequence starting at s[pos] (1 for a stray byte).
size_t SequenceLength(std::string_view s, size_t pos);
// s with invalid sequences dropped, so partial input never reaches the font code.
std::string Sanitise(std::string_view s);

}  // namespace zirh::utf8
