// MatchEntry: what the match controller's entry sequences need of the menu's launcher, which
// sits in a folder above this one: it registers itself here when the menu scene is built.
#pragma once

#include "platform/scene/ref.h"

namespace zirh {

class Component;

class MatchEntry {
 public:
  // Hides the online / offline choice.
  virtual void HideModeSelection() = 0;
  virtual void ConnectToServer() = 0;
  virtual void OfflineConnectToServer() = 0;
  // Shows the offline maintenance, update or title menu after the remote version.
  virtual void ShowOfflineGate() = 0;
  // Refreshes the garage's tank and bullet displays.
  virtual void RefreshGarage() = 0;

 protected:
  ~MatchEntry() = default;
};

// The live launcher of this world, if any: read through the component so a destroyed menu
// reads as none.
struct MatchEntrySlot {
  Ref<Component> owner;
  MatchEntry* entry = nullptr;
  MatchEntry* Get() const { return owner ? entry : nullptr; }
};

}  // namespace zirh
