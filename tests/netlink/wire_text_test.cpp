// UTF-8 validity of message texts: what the server refuses in nick and room names.
#include "platform/net/wire/wire_text.h"

#include <gtest/gtest.h>

#include <string>

namespace zirh::wire {
namespace {

// Runs IsUtf8 over a table of valid and malformed byte strings and compares each verdict.
TEST(WireTextTest, OnlyWellFormedUtf8IsText) {
  struct Case {
    const char* what;
    std::string bytes;
    bool valid;
  };
  // The refused sequences sit right at the limits: C0 AF would spell the slash 2F in two bytes, ED
  // A0 80 and ED BF BF are the surrogates D800 and DFFF, and F4 90 80 80 is 110000, one past the
  // last code point.
  const Case cases[] = {
      {"ASCII", "Oyuncu", true},
      {"Turkish letters", "Çağrı Şükrü İğdır", true},
      {"four-byte emoji", "\xF0\x9F\x9A\x80", true},
      {"the last code point", "\xF4\x8F\xBF\xBF", true},
      {"empty", "", true},
      {"overlong slash", "\xC0\xAF", false},
      {"overlong NUL", "\xE0\x80\x80", false},
      {"high surrogate", "\xED\xA0\x80", false},
      {"low surrogate", "\xED\xBF\xBF", false},
      {"past U+10FFFF", "\xF4\x90\x80\x80", false},
      {"F5 lead byte", "\xF5\x80\x80\x80", false},
      {"FF byte", "a\xFF", false},
      {"stray continuation", "a\x80", false},
      {"truncated sequence", "\xC4", false},
      {"Turkish letter cut short", "\xC5\x9F\xC5", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsUtf8(c.bytes), c.valid) << c.what;
}

}  // namespace
}  // namespace zirh::wire
