// Completion of typed words: which beginnings name one order, and which name none or several.
#include "ui/auto_complete.h"

#include <gtest/gtest.h>

namespace zirh::test {

namespace auto_complete_test {
// Runs typed beginnings against five Turkish orders and expects the full order only when the words
// fit exactly one of them, otherwise an empty string.
const std::vector<std::string> kOrders = {"Beni takip et.", "Burda kal.", "Önden git.", "Üsse geri dön.",
                                          "Düşman ara ve yok et."};
}  // namespace auto_complete_test

TEST(AutoCompleteTest, CompletesOnlyWhatOneWordBegins) {
  using auto_complete_test::kOrders;
  struct Case {
    const char* typed;
    const char* completion;
  };
  // "/b" fits both "Beni" and "Burda", so nothing comes back, while "/bu" leaves one. "et" ends
  // two orders. "düşman yok" may skip words between, but "kal git" mixes two orders and fits
  // neither.
  for (Case c : {Case{"takip", "Beni takip et."}, Case{"/b", ""}, Case{"/bu", "Burda kal."}, Case{"ÖN", "Önden git."},
                 Case{"üs", "Üsse geri dön."}, Case{"ÜSSE GERİ", "Üsse geri dön."}, Case{"düşman yok", "Düşman ara ve yok et."},
                 Case{"et", ""}, Case{"takip et", "Beni takip et."}, Case{"kal git", ""}, Case{"", ""}, Case{"/", ""},
                 Case{"uçak", ""}, Case{"Burda kal.", "Burda kal."}}) {
    EXPECT_EQ(AutoComplete::Complete(kOrders, c.typed), c.completion) << "'" << c.typed << "'";
  }
  // Case, extra spaces and the final full stop do not count, but a missing word does.
  EXPECT_TRUE(AutoComplete::SameWord("Üsse geri dön.", " üsse  GERİ dön "));
  EXPECT_FALSE(AutoComplete::SameWord("Üsse geri dön.", "üsse geri"));
}

}  // namespace zirh::test
