// The view ids this machine gives its own objects.
#include "platform/net/view_numbering.h"

#include "platform/net/wire/messages.h"

namespace zirh {

int32_t ViewNumbering::Next(int32_t actor) {
  for (int32_t tries = 0; tries < wire::kActorViewRange; ++tries) {
    const int32_t n = nextN_++;
    if (nextN_ >= wire::kActorViewRange) nextN_ = 1;
    const int32_t id = actor * wire::kActorViewRange + n;
    if (!inUse_(id)) return id;
  }
  return 0;
}

}  // namespace zirh
