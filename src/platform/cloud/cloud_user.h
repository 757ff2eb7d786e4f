// The signed-in user of the account service.
#pragma once

#include <string>

namespace zirh {

struct CloudUser {
  std::string uid;
  std::string email;
  std::string displayName;
};

}  // namespace zirh
