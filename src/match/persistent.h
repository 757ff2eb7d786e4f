// NeverDestroy and DontDestroy: the objects that outlive scene loads. NeverDestroy keeps two
// flags for the whole run and loads the menu from "Loading"; DontDestroy is the persistent root
// that carries the menu's managers into a match. A second copy of either destroys itself.
#pragma once

#include "platform/scene/component.h"
#include "platform/scene/type_info.h"

namespace zirh {

class NeverDestroy : public Component {
  ZIRH_COMPONENT(NeverDestroy)
 public:
  static NeverDestroy* Instance(World& world);
  bool LeftRoom = false;
  bool WasOffline = false;

 protected:
  void OnCreate() override;
  void OnFirstFrame() override;
};

class DontDestroy : public Component {
  ZIRH_COMPONENT(DontDestroy)
 public:
  static DontDestroy* Instance(World& world);

 protected:
  void OnCreate() override;
};

}  // namespace zirh
