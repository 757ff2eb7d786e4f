// One unit's count in, count out, and counting out a departed owner's unit.
#include "match/head_count.h"

#include "match/game_manager.h"
#include "platform/net/network_view.h"
#include "platform/scene/component.h"
#include "platform/scene/world.h"

namespace zirh {

namespace {
// A unit made without a view has only this copy, which is its owner.
bool Owned(const NetworkView* view) { return !view || view->IsMine(); }

void Send(Component& unit, HeadCount::Side side, int amount) {
  GameManager* gm = GameManager::Instance(unit.world());
  if (!gm) return;
  if (side == HeadCount::Side::Ally) gm->UpdateAllyCount(amount);
  else gm->UpdateEnemyCount(amount);
}
}  // namespace

void HeadCount::In(Component& unit, const NetworkView* view, Side side) {
  if (counted_) return;
  side_ = side;
  counted_ = true;
  departingOwner_ = view && !view->isSceneObject() && !view->IsMine() ? view->ownerActor : 0;
  if (Owned(view)) Send(unit, side, 1);
}

void HeadCount::Out(Component& unit, const NetworkView* view) {
  if (!counted_) return;
  counted_ = false;
  if (Owned(view)) Send(unit, side_, -1);
}

void HeadCount::Removed(Component& unit) {
  if (!counted_ || departingOwner_ == 0) return;
  counted_ = false;
  if (GameManager* gm = GameManager::Instance(unit.world())) gm->CountOutDeparted(departingOwner_, side_ == Side::Ally);
}

}  // namespace zirh
