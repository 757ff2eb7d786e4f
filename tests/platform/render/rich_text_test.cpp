// Rich-text parsing: nesting, malformed tags shown as text, Turkish letters kept whole.
#include "platform/render/rich_text.h"

#include <gtest/gtest.h>

namespace zirh {
namespace {

// Feeds short marked-up strings to the parser and compares the whole list of runs it returns, so
// text, colour, weight, order and the split into runs are checked together. A second test asks
// StripRichText for the visible text alone, with well-formed tags gone and an unclosed tag kept.
// The two colours here are the ones the table's tags write, in long, short or quoted form.
const Color kRed = Color::FromHex(0xff0000);
const Color kBlue = Color::FromHex(0x429fde);

struct Case {
  const char* name;
  const char* text;
  // A run below is its text, its colour and whether it is bold; nullopt means that no colour tag
  // surrounds the text.
  std::vector<TextRun> runs;
};

TEST(RichText, ParsesTagsAndShowsMalformedOnesAsText) {
  // In the crossing case the colour pair matches and the bold pair does not, so the bold opening
  // tag is plain text before the red run and its closing tag is text inside it.
  const std::vector<Case> cases = {
      {"plain", "Merhaba dünya", {{"Merhaba dünya", std::nullopt, false}}},
      {"colour", "<color=#ff0000>Hata</color>", {{"Hata", kRed, false}}},
      {"bold inside colour", "a<color=#429fde>b<b>ç</b>d</color>e",
       {{"a", std::nullopt, false}, {"b", kBlue, false}, {"ç", kBlue, true}, {"d", kBlue, false}, {"e", std::nullopt, false}}},
      {"colour inside colour", "<color=#ff0000>x<color=#429fde>y</color>z</color>",
       {{"x", kRed, false}, {"y", kBlue, false}, {"z", kRed, false}}},
      {"line break kept", "<b>Bilgi</b>\nŞifre", {{"Bilgi", std::nullopt, true}, {"\nŞifre", std::nullopt, false}}},
      {"unclosed tag", "<b>açık", {{"<b>açık", std::nullopt, false}}},
      {"close without open", "kapalı</b>", {{"kapalı</b>", std::nullopt, false}}},
      {"bad hex", "<color=#zz>ğ</color>", {{"<color=#zz>ğ</color>", std::nullopt, false}}},
      {"crossing tags", "<b><color=#ff0000>x</b></color>", {{"<b>", std::nullopt, false}, {"x</b>", kRed, false}}},
      {"unknown tag", "<i>eğik</i>", {{"<i>eğik</i>", std::nullopt, false}}},
      {"stray brackets", "3 < 5 > 2 <", {{"3 < 5 > 2 <", std::nullopt, false}}},
      {"open bracket before tag", "<<b>x</b>", {{"<", std::nullopt, false}, {"x", std::nullopt, true}}},
      {"alpha colour", "<color=#ff000080>y</color>", {{"y", Color{1, 0, 0, 128 / 255.0f}, false}}},
      {"short and quoted colours, as data writes them", "<color=#f00>a</color><color=\"#429fde\">b</color>",
       {{"a", kRed, false}, {"b", kBlue, false}}},
      {"empty", "", {}},
  };
  for (auto& c : cases) EXPECT_EQ(ParseRichText(c.text), c.runs) << c.name;
}

TEST(RichText, StrippedTextIsWhatShows) {
  EXPECT_EQ(StripRichText("<color=#e74c3c>Kırmızı</color> <b>Üsküdar</b>"), "Kırmızı Üsküdar");
  EXPECT_EQ(StripRichText("<b>yarım"), "<b>yarım");
}

}  // namespace
}  // namespace zirh
