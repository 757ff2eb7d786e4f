// Completion of typed words: matching, the hint and Tab.
#include "ui/auto_complete.h"

#include <sstream>

#include "platform/input/input.h"
#include "platform/scene/type_builder.h"
#include "platform/scene/world.h"
#include "platform/widgets/input_field.h"
#include "platform/widgets/text.h"

namespace zirh {

namespace {

// Lower case for ASCII and the Turkish capitals; everything else as it is.
std::string Fold(std::string_view s) {
  // The Turkish letters take several bytes in UTF-8, so they are compared as substrings and
  // skipped by their full length. Plain "I" has to be caught here, before the ASCII step below
  // would turn it into "i": "HIZ" becomes "hız".
  static constexpr std::pair<std::string_view, std::string_view> kTurkish[] = {
      {"İ", "i"}, {"I", "ı"}, {"Ş", "ş"}, {"Ğ", "ğ"}, {"Ü", "ü"}, {"Ö", "ö"}, {"Ç", "ç"}};
  std::string out;
  for (size_t i = 0; i < s.size();) {
    bool replaced = false;
    for (auto [upper, lower] : kTurkish)
      if (s.substr(i, upper.size()) == upper) {
        out += lower;
        i += upper.size();
        replaced = true;
        break;
      }
    if (replaced) continue;
    const char c = s[i++];
    // A full stop vanishes without leaving a gap, so "a.b" becomes the single word "ab".
    if (c == '.') continue;
    out += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  return out;
}

std::vector<std::string> Words(std::string_view s) {
  std::vector<std::string> out;
  std::istringstream in(Fold(s));
  // Extraction skips runs of white space, so leading or doubled spaces yield no empty words.
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

bool Begins(const std::vector<std::string>& typed, const std::vector<std::string>& word) {
  // The order of the typed words does not matter, and two of them may match the same word: "b a"
  // fits "Ali Bak".
  for (const std::string& t : typed) {
    bool found = false;
    for (const std::string& w : word) found = found || w.rfind(t, 0) == 0;
    if (!found) return false;
  }
  return true;
}

}  // namespace

void AutoComplete::Describe(TypeBuilder<AutoComplete>& t) {
  t.Field("input", &AutoComplete::input).Field("hint", &AutoComplete::hint).Field("words", &AutoComplete::words);
}
ZIRH_REGISTER_COMPONENT(AutoComplete, Component)

std::string AutoComplete::Complete(const std::vector<std::string>& words, std::string_view typed) {
  if (!typed.empty() && typed[0] == '/') typed.remove_prefix(1);
  const std::vector<std::string> parts = Words(typed);
  // Without this, Begins would accept every word, as an empty list has nothing that fails to
  // match.
  if (parts.empty()) return {};
  std::string match;
  for (const std::string& word : words) {
    if (!Begins(parts, Words(word))) continue;
    if (!match.empty()) return {};  // several: the player must type on
    match = word;
  }
  return match;
}

bool AutoComplete::SameWord(std::string_view word, std::string_view typed) {
  if (!typed.empty() && typed[0] == '/') typed.remove_prefix(1);
  return Words(word) == Words(typed);
}

void AutoComplete::Update() {
  if (!input) return;
  // Without the focus there is no completion, so Tab leaves the field alone and the hint is
  // cleared.
  const std::string completion = input->isFocused() ? Complete(words, input->text) : std::string();
  if (!completion.empty() && world().Service<Input>().GetKeyDown("Tab")) {
    // Keeps the command mark, so the line still reads as a command when sent.
    input->SetText(input->text.starts_with("/") ? "/" + completion : completion);
    input->MoveCaretToEnd();
  }
  // SameWord reads the field after a possible Tab above, so the hint disappears in the same frame
  // the word is written.
  const std::string shown = completion.empty() || SameWord(completion, input->text) ? "" : completion + "  (Tab)";
  if (hint && shown != shown_) hint->text = shown;
  // Remembering the last text means the hint widget is written only when it changes.
  shown_ = shown;
}

}  // namespace zirh
