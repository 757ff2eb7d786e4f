// Killfeed rows: spawning one for a kill announcement, filling it, stacking the shown rows.
#include "match/killfeed.h"

#include <nlohmann/json.hpp>

#include "match/game_manager.h"
#include "platform/net/room_service.h"
#include "platform/render/rect_transform.h"
#include "platform/scene/log.h"
#include "platform/scene/type_builder.h"
#include "platform/scene/world.h"
#include "platform/widgets/image.h"
#include "platform/widgets/text.h"
#include "vocabulary/combat_vocabulary.h"

namespace zirh {

// A kill announcement spawns a row through the room service, hangs it under the match controller's
// killfeedContent, then sends both names and the icon name through the row's own view. The
// receiving method writes the texts and looks the sprite up by name in its own machine's
// GameManager, so only strings travel. No list of rows is kept: each parented row places itself
// every frame from the siblings ahead of it.
void Killfeed::Describe(TypeBuilder<Killfeed>& t) {
  t.Field("player1", &Killfeed::player1)
      .Field("player2", &Killfeed::player2)
      .Field("icon", &Killfeed::icon)
      .Field("rowHeight", &Killfeed::rowHeight)
      .Rpc("RPC_NewKillfeed", &Killfeed::RPC_NewKillfeed);
}
ZIRH_REGISTER_COMPONENT(Killfeed, Component)

void Killfeed::OnCreate() { PV = Ref<NetworkView>(GetComponent<NetworkView>()); }

void Killfeed::NewKillfeed(std::string _player1, std::string _player2, std::string _iconName) {
  if (PV) PV->RPC(&Killfeed::RPC_NewKillfeed, RpcTarget::All, _player1, _player2, _iconName);
  else RPC_NewKillfeed(std::move(_player1), std::move(_player2), std::move(_iconName));
}

void Killfeed::RPC_NewKillfeed(std::string _player1, std::string _player2, std::string _iconName) {
  if (player1) player1->text = _player1;
  if (player2) player2->text = _player2;
  GameManager* gm = GameManager::Instance(world());
  // The names are already written by now, so a row without a controller or an icon image still
  // tells who killed whom. An icon name with no match leaves the sprite as it was.
  if (!gm || !icon) return;
  // Every matching entry is applied, so with several of one name the last wins.
  for (const Icon& entry : gm->Icons)
    if (entry.iconName == _iconName) icon->sprite = entry.icon;
}

Killfeed* Killfeed::Announce(World& world, const std::string& killer, const std::string& iconName,
                             const std::string& victim) {
  GameObject* row = RoomService::Of(world).Instantiate(std::string(Templates::Killfeed), {0, 0, 0}, 0);
  if (!row) return nullptr;
  Killfeed* line = row->GetComponent<Killfeed>();
  if (!line) {
    world.log().Error("template \"Killfeed\" has no Killfeed component: add one to content/templates/Killfeed.json");
    return nullptr;
  }
  GameManager* gm = GameManager::Instance(world);
  // Without a controller or its killfeedContent the row is not moved under the display, yet it is
  // still filled and returned.
  if (gm && gm->killfeedContent) {
    row->transform().SetParent(gm->killfeedContent.get(), false);
    row->transform().SetLocalScale({1, 1, 1});
  }
  line->NewKillfeed(killer, victim, iconName);
  world.Trace({{"event", "killfeed"}, {"killer", killer}, {"victim", victim}});
  return line;
}

void Killfeed::LateUpdate() {
  // Rows stack downwards in the order they arrived; a row that goes away lets the later ones up.
  Transform* parent = transform().parent();
  auto* rect = GetComponent<RectTransform>();
  if (!parent || !rect) return;
  int index = 0;
  for (Transform* sibling : parent->children()) {
    if (sibling == &transform()) break;
    // Other kinds of children take no slot. With rowHeight 36 and two rows ahead, index is 2 and y
    // becomes -72; the first row stays at 0.
    if (sibling->gameObject().GetComponent<Killfeed>()) ++index;
  }
  rect->anchoredPosition.y = -rowHeight * static_cast<float>(index);
}

}  // namespace zirh
