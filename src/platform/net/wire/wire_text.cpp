// UTF-8 validity of message texts.
#include "platform/net/wire/wire_text.h"

#include <utf8cpp/utf8.h>

namespace zirh::wire {

bool IsUtf8(std::string_view text) { return utf8::is_valid(text.begin(), text.end()); }

}  // namespace zirh::wire
