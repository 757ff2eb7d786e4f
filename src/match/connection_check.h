// The connection check shared by the launcher and the match controller: one web request to the
// connection-check address, waited for by the 10-second rule.
#pragma once

#include <memory>

#include "platform/cloud/web_request.h"
#include "platform/scene/sequence.h"

namespace zirh {

class World;

// Starts the request to the configured connection-check address.
std::shared_ptr<WebRequest> StartConnectionCheck(World& world);
// Waits until the request is done, or gives up once 10 s have passed with at most half of the
// answer received (a slow answer past half is waited for).
Sequence AwaitConnectionCheck(World* world, std::shared_ptr<WebRequest> request);
inline bool ConnectionReachable(const WebRequest& request) { return request.IsDone() && request.Error().empty(); }

}  // namespace zirh
