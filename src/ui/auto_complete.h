// AutoComplete: completes what the player types in an input field to one of a few known words
// (the bot's orders in the match chat). It shows the completion it would make and writes it into
// the field on Tab; Complete is the matching itself, for whoever takes the typed line.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/scene/component.h"
#include "platform/scene/type_info.h"

namespace zirh {

class InputField;
class Text;

class AutoComplete : public Component {
  ZIRH_COMPONENT(AutoComplete)
 public:
  Ref<InputField> input;
  // Shows the completion on offer; empty while there is none.
  Ref<Text> hint;
  std::vector<std::string> words;

  // The one word that every typed word begins a word of, ignoring case, Turkish letters'
  // case included, and the full stops; empty when none or several match, or nothing is typed.
  // A leading "/" (the chat's command mark) is skipped.
  static std::string Complete(const std::vector<std::string>& words, std::string_view typed);
  // Whether the typed line is the word itself, but for case, full stops, spaces and a leading "/".
  static bool SameWord(std::string_view word, std::string_view typed);

 protected:
  void Update() override;

 private:
  std::string shown_;
};

}  // namespace zirh
