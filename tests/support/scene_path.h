// Objects of a world found by their path from a root object ("Menu/Account/Login"), shown or
// hidden, as the menu tests look for panels and buttons.
#pragma once

#include <string>

#include "platform/scene/game_object.h"
#include "platform/scene/transform.h"
#include "platform/scene/world.h"

namespace zirh::test {

// Inactive objects too: the rest of the path is looked up below the named root object.
inline GameObject* ObjectAt(World& world, const std::string& path) {
  auto slash = path.find('/');
  GameObject* root = world.Find(path.substr(0, slash));
  if (!root || slash == std::string::npos) return root;
  Transform* found = root->transform().Find(path.substr(slash + 1));
  return found ? &found->gameObject() : nullptr;
}

// The object is there and on screen with all its parents.
inline bool ShownAt(World& world, const std::string& path) {
  GameObject* o = ObjectAt(world, path);
  return o && o->activeInHierarchy();
}

}  // namespace zirh::test
