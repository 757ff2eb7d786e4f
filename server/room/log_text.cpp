// Escaping of client text for log lines.
#include "room/log_text.h"

#include "platform/net/wire/wire_text.h"

namespace zirh::server {
namespace {

// Rewrites text so that it stays on one log line with control characters shown as escapes. LogText
// checks the encoding once, then goes byte by byte, using AppendHex for what has no short escape.
void AppendHex(std::string& out, unsigned char c) {
  static constexpr char kDigits[] = "0123456789abcdef";
  out += "\\x";
  out += kDigits[c >> 4];
  out += kDigits[c & 0xF];
}

}  // namespace

std::string LogText(std::string_view text) {
  // Judged for the whole text: if it fails, each byte from 0x80 up is written as hex.
  const bool utf8 = wire::IsUtf8(text);
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    // Doubled so that a typed backslash and n differ from an escaped line break.
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c < 0x20 || c == 0x7F || (c >= 0x80 && !utf8)) {
      AppendHex(out, c);
    } else if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) < 0xA0) {
      // U+0080..U+009F, the C1 controls, which some terminals obey.
      AppendHex(out, c);
      AppendHex(out, static_cast<unsigned char>(text[++i]));
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

}  // namespace zirh::server
