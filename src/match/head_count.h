// HeadCount: one unit's place in the match's ally or enemy count. The owner's copy counts the
// unit in once and out once, for every machine; every copy notes the unit's death. A copy that is
// removed while its unit still lives can only mean that its owner left the room, who can no
// longer count it out: each other machine then counts it out for itself.
#pragma once

namespace zirh {

class Component;
class NetworkView;

class HeadCount {
 public:
  enum class Side { Ally, Enemy };

  // On the first frame of every copy; the owner's copy adds the unit on every machine.
  void In(Component& unit, const NetworkView* view, Side side);
  // The unit has died: the owner's copy takes it out on every machine, the others only note it.
  void Out(Component& unit, const NetworkView* view);
  // The copy is being destroyed (its OnDestroy).
  void Removed(Component& unit);
  bool counted() const { return counted_; }

 private:
  Side side_ = Side::Ally;
  bool counted_ = false;
  // The owner of a copy another machine spawned; 0 for scene units and this machine's own, which
  // are never removed with a departing player.
  int departingOwner_ = 0;
};

}  // namespace zirh
