// The persistent objects.
#include "match/persistent.h"

#include "platform/scene/type_builder.h"
#include "platform/scene/world.h"
#include "vocabulary/combat_vocabulary.h"

namespace zirh {

// Both components pass through KeepFirst when they are created, which makes the first copy the
// world's instance and carries its object across scene loads. Later copies are destroyed object
// and all, so anything else on that object goes with them. NeverDestroy also moves the game on
// from the loading scene.
void NeverDestroy::Describe(TypeBuilder<NeverDestroy>& t) {
  t.Field("LeftRoom", &NeverDestroy::LeftRoom).Field("WasOffline", &NeverDestroy::WasOffline);
}
ZIRH_REGISTER_COMPONENT(NeverDestroy, Component)

NeverDestroy* NeverDestroy::Instance(World& world) { return world.GetInstance<NeverDestroy>(); }

void DontDestroy::Describe(TypeBuilder<DontDestroy>&) {}
ZIRH_REGISTER_COMPONENT(DontDestroy, Component)

DontDestroy* DontDestroy::Instance(World& world) { return world.GetInstance<DontDestroy>(); }

// The shared rule: the first live copy stays; a later one takes its whole object away.
template <class T> static bool KeepFirst(T& self) {
  if (T* live = T::Instance(self.world()); live && live != &self) {
    self.world().Destroy(&self.gameObject());
    return false;
  }
  self.world().DontDestroyOnLoad(self.gameObject());
  self.world().SetInstance(&self);
  return true;
}

void NeverDestroy::OnCreate() { KeepFirst(*this); }

void NeverDestroy::OnFirstFrame() {
  // Only the loading scene leads to the menu; a run started in another scene stays there and just
  // logs its name.
  if (world().activeSceneName() == Scenes::Loading) world().LoadScene(std::string(Scenes::Menu));
  else world().log().Info("NeverDestroy in scene {}", world().activeSceneName());
}

void DontDestroy::OnCreate() { KeepFirst(*this); }

}  // namespace zirh
