// Component basics.
#include "platform/scene/component.h"

#include "platform/scene/world.h"

namespace zirh {

// Passes enabling and timed sequences on to the world, which does the work. Only a real change of
// the flag is reported, after it is stored.
void Component::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  world().OnEnabledChanged(*this);
}

bool Component::isActiveAndEnabled() const { return enabled_ && object_->activeInHierarchy(); }

SequenceHandle Component::StartSequence(Sequence sequence) {
  // A destroyed component starts nothing and returns a default handle.
  if (destroyed_) return {};
  return world().sequences().Start(std::move(sequence), *this);
}

void Component::StopSequence(SequenceHandle handle) { world().sequences().Stop(handle); }

void Component::StopAllSequences() { world().sequences().StopOwnedBy(*this); }

}  // namespace zirh
