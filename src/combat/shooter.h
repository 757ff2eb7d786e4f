// Shooter: the munition factory every firing unit derives from. Each operation spawns one munition
// over the room service at a fire point, hands it its damage, speed and owner, and launches it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/scene/component.h"
#include "platform/scene/type_info.h"

namespace zirh {

// A list of target tags shared between a unit and the munitions it fired.
using TagList = std::shared_ptr<std::vector<std::string>>;
inline TagList MakeTagList(std::vector<std::string> tags = {}) {
  return std::make_shared<std::vector<std::string>>(std::move(tags));
}

class Shooter : public Component {
  ZIRH_COMPONENT(Shooter)
 public:
  // A rocket's damage, whatever its unit's.
  static constexpr float kRocketDamage = 3;
  // A shell, or a rocket when damage is 0 (a rocket always carries kRocketDamage).
  virtual GameObject* Shoot(const std::string& _name, Transform& point, float _damage, float _speed, float _spread,
                            Transform* _owner);
  // A homing missile; it shares the caller's target list, so later changes reach it in flight.
  virtual GameObject* Missile(const std::string& _name, Transform& point, float _damage, float _speed,
                              float _rotateSpeed, const TagList& _targetTags, float _missileRange,
                              Transform* _owner);
  // A piercing shell, sharing the caller's target list.
  virtual GameObject* Penetrator(const std::string& _name, Transform& point, float _damage, float _speed,
                                 const TagList& _targetTags, Transform* _owner);
  // An atom bomb, sharing the caller's target list.
  virtual GameObject* Atom(const std::string& _name, Transform& point, float _damage, float _range, float _delay,
                           const TagList& _targetTags, Transform* _owner);
};

}  // namespace zirh
