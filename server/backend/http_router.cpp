// Route lookup: exact paths first, then prefixes, in the order they were added.
#include "backend/http_router.h"

namespace zirh::server {

// The braces follow HttpRoute's field order; `false` marks an exact path.
void HttpRouter::Add(std::string method, std::string path, std::string name, HttpLane lane, HttpHandler handler) {
  routes_.push_back({std::move(method), std::move(path), false, std::move(name), lane, std::move(handler)});
}

void HttpRouter::AddPrefix(std::string method, std::string prefix, std::string name, HttpLane lane, HttpHandler handler) {
  routes_.push_back({std::move(method), std::move(prefix), true, std::move(name), lane, std::move(handler)});
}

// The pointer refers into routes_, so adding a route later can invalidate it. `rest` is left
// untouched by an exact match.
const HttpRoute* HttpRouter::Find(const std::string& method, const std::string& path, std::string& rest) const {
  const std::string& wanted = method == "HEAD" ? std::string("GET") : method;
  // A separate first pass lets an exact path win over a prefix that was added earlier.
  for (const HttpRoute& route : routes_) {
    if (!route.prefix && route.method == wanted && route.path == path) return &route;
  }
  for (const HttpRoute& route : routes_) {
    if (route.prefix && route.method == wanted && path.size() > route.path.size() && path.compare(0, route.path.size(), route.path) == 0) {
      // With the prefix "/v1/db/", "/v1/db/users/u1" leaves "users/u1".
      rest = path.substr(route.path.size());
      return &route;
    }
  }
  return nullptr;
}

}  // namespace zirh::server
