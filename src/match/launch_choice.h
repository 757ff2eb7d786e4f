// LaunchChoice: a tank and bullet choice given on the command line, which the scene router takes
// in place of the garage's.
#pragma once

#include <string>

namespace zirh {

struct LaunchChoice {
  std::string tank;
  std::string bullet;
};

}  // namespace zirh
