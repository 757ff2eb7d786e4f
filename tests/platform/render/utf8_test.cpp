// The text helpers' UTF-8 check: what is not a character never reaches the font code.
#include "platform/render/utf8.h"

#include <gtest/gtest.h>

namespace zirh::utf8 {
namespace {

TEST(Utf8Test, SanitiseDropsEverySequenceThatIsNotACharacter) {
  struct Case {
    const char* what;
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {"Turkish letters stay", "şık Ağaç", "şık Ağaç"},
      {"four-byte emoji stays", "a\xF0\x9F\x9A\x80", "a\xF0\x9F\x9A\x80"},
      {"overlong slash", "a\xC0\xAF" "b", "ab"},
      {"surrogate", "a\xED\xA0\x80" "b", "ab"},
      {"past U+10FFFF", "a\xF4\x90\x80\x80" "b", "ab"},
      {"F5 lead byte", "a\xF5\x80\x80\x80" "b", "ab"},
      {"stray and truncated bytes", "\x80" "a\xC5", "a"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Sanitise(c.in), c.out) << c.what;
    EXPECT_EQ(Length(Sanitise(c.in)), Length(c.out)) << c.what;
  }
  // A letter counts once; a broken sequence counts each byte, as the caret moves over it.
  EXPECT_EQ(Length("şık"), 3u);
  EXPECT_EQ(Length("\xC0\xAF"), 2u);
}

}  // namespace
}  // namespace zirh::utf8
