// Toggle: an on or off switch with a check mark, flipped by a click.
#pragma once

#include "platform/render/graphic.h"
#include "platform/scene/type_info.h"
#include "platform/widgets/selectable.h"

namespace zirh {

class Toggle : public Selectable {
  ZIRH_COMPONENT(Toggle)
 public:
  bool isOn = false;
  // Shown while on.
  Ref<Graphic> graphic;
  WidgetEvent<bool> onValueChanged;

  // Runs onValueChanged when the state changes.
  void SetIsOn(bool on);
  void SetIsOnWithoutNotify(bool on);
  void OnPointerClick(const PointerEventData& e) override;

 protected:
  void OnCreate() override;
  void LateUpdate() override;
};

}  // namespace zirh
