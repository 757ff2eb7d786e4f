// Killfeed: one killfeed row (killer, weapon icon, victim), filled on every machine by one call,
// and the receiver that every killfeed announcement shares.
#pragma once

#include <string>

#include "platform/net/network_view.h"
#include "platform/scene/component.h"
#include "platform/scene/type_info.h"

namespace zirh {

class Text;
class Image;

class Killfeed : public Component {
  ZIRH_COMPONENT(Killfeed)
 public:
  Ref<Text> player1;
  Ref<Text> player2;
  Ref<Image> icon;
  Ref<NetworkView> PV;
  // Canvas units between rows stacked under the match display's killfeed.
  float rowHeight = 36;

  void NewKillfeed(std::string _player1, std::string _player2, std::string _iconName);
  void RPC_NewKillfeed(std::string _player1, std::string _player2, std::string _iconName);

  // What every receiver of a kill announcement does: spawns a row over the room service, shows
  // it under the match controller's killfeed and fills it on every machine. The copies that other
  // machines get stay under no display, so each machine shows only the rows it spawned itself.
  static Killfeed* Announce(World& world, const std::string& killer, const std::string& iconName,
                            const std::string& victim);

 protected:
  void OnCreate() override;
  void LateUpdate() override;
};

}  // namespace zirh
