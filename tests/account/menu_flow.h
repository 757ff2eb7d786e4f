// Helpers for tests that drive the menu's account flows in a world: wait for a flow to end, and
// read the pop-up it left.
#pragma once

#include <chrono>
#include <string>

#include "platform/scene/world.h"
#include "platform/widgets/text.h"
#include "tests/support/request_pacing.h"
#include "ui/pop_up.h"

namespace zirh::test {

// Frames until the flow started has ended: the wait screen it shows at once is gone again (the
// menu's music keeps a sequence running, so the sequence count never reaches 0).
inline void SettleMenuFlow(World& world) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  GameObject* wait = PopUp::Instance(world)->waitScreen.get();
  int quiet = 0;
  while (quiet < 5 && std::chrono::steady_clock::now() < deadline) {
    world.Frame(0.02f);
    PaceFrame();
    quiet = wait->activeSelf() ? 0 : quiet + 1;
  }
}

// The open pop-up's text, or "" when none is open.
inline std::string PopUpText(World& world) {
  PopUp* p = PopUp::Instance(world);
  return p->popUpWindow->activeSelf() ? p->description->text : std::string();
}

}  // namespace zirh::test
