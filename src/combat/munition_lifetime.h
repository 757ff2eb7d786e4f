// The end of a munition's life: its owner removes it over the room service after its lifetime.
#pragma once

#include "platform/scene/component.h"

namespace zirh {

// Waits seconds of game time, then removes the component's object on every machine when this
// machine owns it.
Sequence RemoveOwnedAfter(Component* munition, float seconds);

}  // namespace zirh
