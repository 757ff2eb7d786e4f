// Gamepad: the on-screen control pad of a match. Its buttons' press and release events call the
// operations below, which only set values; the player's tank and the vehicles read them.
#pragma once

#include <string>

#include "platform/scene/component.h"
#include "platform/scene/type_info.h"

namespace zirh {

class Gamepad : public Component {
  ZIRH_COMPONENT(Gamepad)
 public:
  static Gamepad* Instance(World& world);

  Ref<GameObject> emotePanel;
  // The drop-end button, shown only while a drop can be ended early.
  Ref<GameObject> stopDropButton;
  float Horizontal = 0;  // -1 left, 0 none, 1 right
  float Vertical = 0;    // 1 forward, 0 none, -1 backward
  bool isActive = false;
  bool isShoot = false;
  bool isReload = false;
  bool isStopDrop = false;
  std::string currentEmote;  // the emote's template name, empty when none
  float emoteStayTime = 2.5f;
  bool isVisible = false;
  bool once = false;

  void Up();
  void Down();
  void Left();
  void Right();
  void ResetY();
  void ResetX();
  void Reset();
  void Shoot();
  void StopShoot();
  void Reload();
  void StopReload();
  void StopDrop();
  void UnStopDrop();
  // Shows or hides the drop-end button; a hidden button is no longer held.
  void ShowStopDrop(bool shown);
  // Shows the emote of that name above the player's tank for emoteStayTime seconds.
  void SetEmote(std::string emote);
  Sequence StayForSeconds();

 protected:
  void OnCreate() override;
};

}  // namespace zirh
