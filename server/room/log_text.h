// Client-chosen text (nick names, room and scene names) made safe to put in one server log line.
#pragma once

#include <string>
#include <string_view>

namespace zirh::server {

// Control characters (C0, DEL, C1) become \n, \r, \t or \xHH and a backslash becomes two, so a
// name cannot end the line or forge another; text that is not UTF-8 has every byte past ASCII
// written as \xHH.
std::string LogText(std::string_view text);

}  // namespace zirh::server
