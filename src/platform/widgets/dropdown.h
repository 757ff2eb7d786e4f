// Dropdown: a choice among texts; a click opens the list of options, a click on one chooses it.
#pragma once

#include <string>
#include <vector>

#include "platform/scene/type_info.h"
#include "platform/widgets/selectable.h"
#include "platform/widgets/text.h"

namespace zirh {

class Dropdown : public Selectable {
  ZIRH_COMPONENT(Dropdown)
 public:
  std::vector<std::string> options;
  // The chosen option's index.
  int value = 0;
  // Shows the chosen option's text.
  Ref<Text> captionText;
  float itemHeight = 36;  // canvas units
  int itemFontSize = 18;
  Color listColor = Color::FromHex(0xf4f1ea);
  Color itemTextColor = Color::FromHex(0x323232);
  WidgetEvent<int> onValueChanged;

  // Keeps the index within the options; runs onValueChanged when it changes.
  void SetValue(int index);
  void SetValueWithoutNotify(int index);
  void ClearOptions();
  void AddOptions(const std::vector<std::string>& texts);
  void RefreshShownValue();
  // The option list.
  void Show();
  void Hide();
  bool isExpanded() const { return list_.get() != nullptr; }
  GameObject* list() const { return list_.get(); }

  void OnPointerClick(const PointerEventData& e) override;
  void OnDeselect() override;

 protected:
  void OnCreate() override;
  void OnDisable() override;
  void LateUpdate() override;

 private:
  void Choose(int index);
  Ref<GameObject> list_;
  int shown_ = -1;
  std::string shownText_;
};

}  // namespace zirh
