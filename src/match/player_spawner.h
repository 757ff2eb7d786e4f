// PlayerSpawner: what the scene router needs of the player manager it spawns once a map has
// loaded: somewhere to put the garage's choice before the manager's first frame spawns the tank.
#pragma once

#include <string>

namespace zirh {

class PlayerSpawner {
 public:
  virtual void TakeChoice(const std::string& tank, const std::string& bullet) = 0;

 protected:
  ~PlayerSpawner() = default;
};

}  // namespace zirh
