// The HTTP server of the API: Boost.Beast over Asio, a few I/O threads for every connection,
// handlers on bounded worker pools, and the limits that keep hostile clients from starving
// honest ones.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "backend/http_router.h"

namespace zirh::server {

class ConnectionLimiter;
class Metrics;

struct HttpLimits {
  // The whole request, headers and body, must arrive within this time from its first byte (from
  // the connection's opening for its first request); else the connection is closed.
  std::chrono::milliseconds requestTimeout{10'000};
  // How long a connection may wait idle for its next request.
  std::chrono::milliseconds keepAliveTimeout{5'000};
  // How long a client may take to read an answer.
  std::chrono::milliseconds writeTimeout{10'000};
  std::size_t headerLimit = 16 * 1024;  // request line and header fields, in bytes
  int maxHeaders = 64;
  std::size_t bodyLimit = 64 * 1024;
  int keepAliveRequests = 100;
  int maxConnections = 2048;
  int maxConnectionsPerAddress = 64;  // an IPv6 client counts by its /64
  int ioThreads = 2;
  int workerThreads = 32;
  std::size_t workerQueue = 1024;
  int hashThreads = 2;
  std::size_t hashQueue = 256;
};

class HttpServer {
 public:
  HttpServer(HttpLimits limits, HttpRouter router, Metrics& metrics);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Listens on host:port (port 0: any free port); on failure returns false and says why.
  bool Bind(const std::string& host, int port, std::string& error);
  int Port() const { return port_; }
  // Starts accepting and serving on the I/O threads.
  void Start();
  // Stops accepting, answers what the workers have started, then closes every connection.
  void Stop();

  // For the connections.
  const HttpLimits& Limits() const { return limits_; }
  const HttpRouter& Router() const { return router_; }
  Metrics& GetMetrics() { return metrics_; }
  ConnectionLimiter& Connections() { return *connections_; }
  // Runs `job` on the lane's pool; false when its queue is full.
  bool Dispatch(HttpLane lane, std::function<void()> job);

 private:
  struct Io;

  HttpLimits limits_;
  HttpRouter router_;
  Metrics& metrics_;
  int port_ = 0;
  std::unique_ptr<ConnectionLimiter> connections_;
  std::unique_ptr<Io> io_;
};

}  // namespace zirh::server
