// ChatTail: shows the newest lines of a chat text, whose history grows for the whole match, in
// a box of a few lines.
#pragma once

#include <string>

#include "platform/scene/component.h"
#include "platform/scene/type_info.h"

namespace zirh {

class Text;

class ChatTail : public Component {
  ZIRH_COMPONENT(ChatTail)
 public:
  // The whole history (kept on a hidden object).
  Ref<Text> source;
  // How many of its newest lines this object's text shows.
  int lines = 8;
  // The open chat window over this text: the text hides while it is shown, so its lines do not
  // show through the window's translucent panel.
  Ref<GameObject> coveredBy;

  // The last n lines of a text, without the line break that starts each one.
  static std::string Tail(const std::string& text, int n);

 protected:
  void LateUpdate() override;

 private:
  size_t shownSize_ = 0;
};

}  // namespace zirh
