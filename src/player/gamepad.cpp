// The on-screen gamepad's values and the emote timer.
#include "player/gamepad.h"

#include "platform/scene/type_builder.h"
#include "platform/scene/world.h"
#include "vocabulary/combat_vocabulary.h"

namespace zirh {

// Holds the pad's state as plain values that stay set until another operation changes them, and
// offers those operations by name for buttons to call. Readers poll the fields in their own
// updates, so nothing here notifies them. Emotes alone involve time: SetEmote stores the template
// name and starts a sequence that raises isVisible, waits and clears both.
void Gamepad::Describe(TypeBuilder<Gamepad>& t) {
  t.Field("emotePanel", &Gamepad::emotePanel)
      .Field("stopDropButton", &Gamepad::stopDropButton)
      .Field("emoteStayTime", &Gamepad::emoteStayTime)
      .Operation("Up", &Gamepad::Up)
      .Operation("Down", &Gamepad::Down)
      .Operation("Left", &Gamepad::Left)
      .Operation("Right", &Gamepad::Right)
      .Operation("ResetY", &Gamepad::ResetY)
      .Operation("ResetX", &Gamepad::ResetX)
      .Operation("Reset", &Gamepad::Reset)
      .Operation("Shoot", &Gamepad::Shoot)
      .Operation("StopShoot", &Gamepad::StopShoot)
      .Operation("Reload", &Gamepad::Reload)
      .Operation("StopReload", &Gamepad::StopReload)
      .Operation("StopDrop", &Gamepad::StopDrop)
      .Operation("UnStopDrop", &Gamepad::UnStopDrop)
      .Operation("SetEmote", &Gamepad::SetEmote);
}
ZIRH_REGISTER_COMPONENT(Gamepad, Component)

Gamepad* Gamepad::Instance(World& world) { return world.GetInstance<Gamepad>(); }

void Gamepad::OnCreate() {
  // The first pad created stays the shared one; a later pad does not replace it while it is
  // registered.
  if (!Instance(world())) world().SetInstance(this);
}

void Gamepad::Up() { Vertical = 1; }
void Gamepad::Down() { Vertical = -1; }
void Gamepad::Left() { Horizontal = -1; }
void Gamepad::Right() { Horizontal = 1; }
void Gamepad::ResetY() { Vertical = 0; }
// Clears the axis whichever direction set it: Left, then Right, then ResetX leaves 0.
void Gamepad::ResetX() { Horizontal = 0; }
void Gamepad::Reset() { Horizontal = Vertical = 0; }
void Gamepad::Shoot() { isShoot = true; }
void Gamepad::StopShoot() { isShoot = false; }
void Gamepad::Reload() { isReload = true; }
void Gamepad::StopReload() { isReload = false; }
void Gamepad::StopDrop() { isStopDrop = true; }
void Gamepad::UnStopDrop() { isStopDrop = false; }

void Gamepad::ShowStopDrop(bool shown) {
  // Cleared on every hidden call, so a press left over from one drop cannot end the next as soon
  // as the button returns.
  if (!shown) isStopDrop = false;
  // The tank calls this every frame, so the object is switched only when its state differs.
  if (stopDropButton && stopDropButton->activeSelf() != shown) stopDropButton->SetActive(shown);
}

void Gamepad::SetEmote(std::string emote) {
  // The name must be ready before the sequence raises isVisible, because the tank creates the
  // bubble from it when it sees that flag.
  currentEmote = std::string(Templates::EmotePrefix) + emote;
  if (emotePanel) emotePanel->SetActive(false);
  StartSequence(StayForSeconds());
}

// A second emote during a showing runs a second timer; the first to end hides the bubble.
Sequence Gamepad::StayForSeconds() {
  isVisible = true;
  co_await Wait(emoteStayTime);
  isVisible = false;
  currentEmote.clear();
}

}  // namespace zirh
