// Remote calls the compiler must refuse; tests/compile_fail.cmake builds this file once per
// mistake and expects the build to fail with the check's message. Without a mistake it compiles.
#include <string>

#include "platform/net/network_view.h"

namespace zirh {

class Target : public Component {
  ZIRH_COMPONENT(Target)
 public:
  void RPC_TakeDamage(float damage) { health -= damage; }
  float health = 100;
};

void Call(NetworkView& view) {
#if defined(ZIRH_MISTAKE_WRONG_TYPE)
  view.RPC(&Target::RPC_TakeDamage, RpcTarget::All, std::string("10"));
#elif defined(ZIRH_MISTAKE_TOO_MANY)
  view.RPC(&Target::RPC_TakeDamage, RpcTarget::All, 10.0f, 2);
#elif defined(ZIRH_MISTAKE_TOO_FEW)
  view.RPC(&Target::RPC_TakeDamage, RpcTarget::All);
#else
  view.RPC(&Target::RPC_TakeDamage, RpcTarget::All, 10.0f);
#endif
}

}  // namespace zirh
