// Checks on the texts messages carry (nick names, room names): well-formed UTF-8, through utfcpp.
#pragma once

#include <string_view>

namespace zirh::wire {

// True when `text` is well-formed UTF-8: no stray or truncated sequences, overlong forms,
// surrogates (U+D800..U+DFFF) or code points past U+10FFFF.
bool IsUtf8(std::string_view text);

}  // namespace zirh::wire
