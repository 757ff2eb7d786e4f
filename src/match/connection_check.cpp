// The connection check's request and its wait.
#include "match/connection_check.h"

#include "platform/cloud/cloud_services.h"
#include "platform/scene/world.h"

namespace zirh {

std::shared_ptr<WebRequest> StartConnectionCheck(World& world) {
  return WebRequest::Get(CloudServices::Of(world).settings().connectionCheckUrl);
}

// Polls the request once per frame and reports no result, so the caller must test the request
// afterwards to tell an answer from a wait given up.
Sequence AwaitConnectionCheck(World* world, std::shared_ptr<WebRequest> request) {
  double elapsed = 0;
  while (!request->IsDone()) {
    elapsed += world->clock().deltaTime();
    // At 12 s, progress 0.5 gives up but 0.6 waits on, without a limit here.
    if (elapsed >= 10 && request->Progress() <= 0.5f) co_return;
    co_await NextFrame();
  }
}

}  // namespace zirh
