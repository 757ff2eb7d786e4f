// UTF-8 helpers.
#include "platform/render/utf8.h"

#include <utf8cpp/utf8.h>

namespace zirh::utf8 {

namespace {
// Walks UTF-8 text one code point at a time, taking malformed bytes singly. Length, Offset and
// Sanitise all step by SequenceLength, which gives at least 1 inside the text, so their loops
// always end.
bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

size_t ExpectedLength(unsigned char c) {
  if (c < 0x80) return 1;
  if ((c & 0xE0) == 0xC0) return 2;
  if ((c & 0xF0) == 0xE0) return 3;
  if ((c & 0xF8) == 0xF0) return 4;
  return 0;
}
}  // namespace

size_t SequenceLength(std::string_view s, size_t pos) {
  if (pos >= s.size()) return 0;
  size_t n = ExpectedLength(static_cast<unsigned char>(s[pos]));
  // The bounds test comes before the loop below, which would otherwise read past the end when a
  // sequence is cut short.
  if (n == 0 || pos + n > s.size()) return 1;
  for (size_t i = 1; i < n; ++i)
    if (!IsContinuation(static_cast<unsigned char>(s[pos + i]))) return 1;
  // Well-formed bytes may still not be a character: overlong forms, surrogates, past U+10FFFF.
  const std::string_view sequence = s.substr(pos, n);
  return ::utf8::is_valid(sequence.begin(), sequence.end()) ? n : 1;
}

size_t Length(std::string_view s) {
  size_t n = 0;
  for (size_t pos = 0; pos < s.size(); pos += SequenceLength(s, pos)) ++n;
  return n;
}

size_t Offset(std::string_view s, size_t index) {
  size_t pos = 0;
  for (size_t i = 0; i < index && pos < s.size(); ++i) pos += SequenceLength(s, pos);
  return pos;
}

std::string Sanitise(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t pos = 0; pos < s.size();) {
    size_t n = SequenceLength(s, pos);
    unsigned char c = static_cast<unsigned char>(s[pos]);
    // A length of 1 means either ASCII or a bad byte, so the byte itself decides: a lone 0xC3 is
    // dropped, 'a' is kept.
    bool valid = n > 1 || c < 0x80;
    if (valid) out.append(s.substr(pos, n));
    pos += n;
  }
  return out;
}

}  // namespace zirh::utf8
