// The API's routes: method and path (exact, or a prefix with a rest) to a handler, the route's
// name for the metrics, and the worker pool it runs on.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "backend/http_request.h"
#include "backend/http_response.h"

namespace zirh::server {

// Where a handler runs: password hashes get a pool of their own, so a queue of sign-ins never
// holds up the database reads behind it.
enum class HttpLane { Store, Hash };

using HttpHandler = std::function<void(const HttpRequest&, HttpResponse&)>;

struct HttpRoute {
  std::string method;
  std::string path;
  bool prefix = false;  // `path` is a prefix that a non-empty rest follows
  std::string name;
  HttpLane lane = HttpLane::Store;
  HttpHandler handler;
};

class HttpRouter {
 public:
  void Add(std::string method, std::string path, std::string name, HttpLane lane, HttpHandler handler);
  void AddPrefix(std::string method, std::string prefix, std::string name, HttpLane lane, HttpHandler handler);

  // The route for `method` and `path`, setting `rest` for a prefix route; HEAD finds the GET
  // routes. Null when none matches.
  const HttpRoute* Find(const std::string& method, const std::string& path, std::string& rest) const;

 private:
  std::vector<HttpRoute> routes_;
};

}  // namespace zirh::server
