// SettingsPanel: one settings screen (the menu's, the offline menu's, the match's): its music
// slider and graphics choice show the kept choices whenever the screen opens, and a change is
// applied and kept at once.
#pragma once

#include "platform/scene/component.h"
#include "platform/scene/event.h"
#include "platform/scene/type_info.h"

namespace zirh {

class Slider;
class Dropdown;

class SettingsPanel : public Component {
  ZIRH_COMPONENT(SettingsPanel)
 public:
  Ref<Slider> musicVolumeSlider;
  // Its options are the graphics labels ("Yüksek", "Orta").
  Ref<Dropdown> graphicsDropdown;

  // Shows the kept choices on the controls without applying them again.
  void Refresh();

 protected:
  void OnCreate() override;
  void OnEnable() override;
  void OnDestroy() override;

 private:
  void MusicChanged();
  void GraphicsChanged(int option);
  void Report(bool kept);

  Event<>::Id changedId_ = 0;
};

}  // namespace zirh
