// Where the cloud clients connect: the backend's address and the connection-check address.
#pragma once

#include <string>

namespace zirh {

struct CloudSettings {
  std::string backendUrl = "http://127.0.0.1:47780";  // a local zirh-server by default
  std::string connectionCheckUrl = "http://127.0.0.1:47780/healthz";  // the backend's health check
  int workerThreads = 4;
  int connectTimeoutSeconds = 5;
  int readTimeoutSeconds = 15;

  // The defaults, overridden by ZIRH_BACKEND_URL and ZIRH_CONNECTION_CHECK_URL when set; the check
  // follows the backend unless given.
  static CloudSettings FromEnvironment();
};

}  // namespace zirh
