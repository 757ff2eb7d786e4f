// CallTarget: a component that gives its object the name a widget's bound call goes by, where the
// object's own name is not what the player knows it as (a menu panel goes by its menu name).
#pragma once

#include <string>

namespace zirh {

class CallTarget {
 public:
  // The argument a call without one shows: "OpenMenu(PlayMenu)".
  virtual std::string CallTargetName() const = 0;

 protected:
  ~CallTarget() = default;
};

}  // namespace zirh
