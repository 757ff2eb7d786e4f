// The visible tail of a chat history.
#include "match/chat_tail.h"

#include "platform/scene/type_builder.h"
#include "platform/widgets/text.h"

namespace zirh {

void ChatTail::Describe(TypeBuilder<ChatTail>& t) {
  t.Field("source", &ChatTail::source).Field("lines", &ChatTail::lines).Field("coveredBy", &ChatTail::coveredBy);
}
ZIRH_REGISTER_COMPONENT(ChatTail, Component)

std::string ChatTail::Tail(const std::string& text, int n) {
  // Each chat line closes its own colour tags, so cutting at line breaks keeps the tags whole.
  size_t from = text.size();
  for (int i = 0; i < n && from > 0; ++i) {
    size_t at = text.rfind('\n', from - 1);
    if (at == std::string::npos) {
      from = 0;
      break;
    }
    from = at;
  }
  if (from < text.size() && text[from] == '\n') ++from;
  return text.substr(from);
}

void ChatTail::LateUpdate() {
  // The history only grows, so its size says whether there is anything new to show.
  Text* history = source.get();
  Text* shown = GetComponent<Text>();
  if (shown && coveredBy) shown->SetEnabled(!coveredBy->activeInHierarchy());
  if (!history || !shown || history->text.size() == shownSize_) return;
  shownSize_ = history->text.size();
  shown->text = Tail(history->text, lines);
}

}  // namespace zirh
