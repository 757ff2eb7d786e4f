// GarageChoice: where the garage stores the shown tank and bullet kind. The scene router, in a
// folder above this one, registers itself here when it is created.
#pragma once

#include <functional>
#include <string>

namespace zirh {

class World;

struct GarageChoice {
  std::function<void(const std::string&)> storeTank;
  std::function<void(const std::string&)> storeBullet;
  static void StoreTank(World& world, const std::string& name);
  static void StoreBullet(World& world, const std::string& name);
};

}  // namespace zirh
