// DebugScript: fields for inspection in the editor, a button that grows a text, and debug log
// lines when the application gains or loses the focus.
#pragma once

#include <string>
#include <vector>

#include "platform/scene/component.h"
#include "platform/scene/type_info.h"

namespace zirh {

class DebugScript : public Component {
  ZIRH_COMPONENT(DebugScript)
 public:
  std::vector<std::string> listBox;
  std::string betterTextArea;
  std::string publicAndReadOnlyText = "TRY TO EDIT ME :D";
  std::vector<int> retreatAndSpotDistance{0, 0};
  bool showField = false;

  // Appends "X" to betterTextArea.
  void Button();

 protected:
  void Update() override;

 private:
  bool focused_ = true;
};

}  // namespace zirh
