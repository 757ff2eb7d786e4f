// The backend of zirh-server: the store, accounts and the HTTP API on one listening socket.
#pragma once

#include <memory>
#include <string>

#include "backend/backend_config.h"

namespace zirh::server {

class AuthService;
class HttpApi;
class HttpServer;
class Metrics;
class PasswordHasher;
class Store;

class Backend {
 public:
  explicit Backend(BackendConfig config);
  ~Backend();
  Backend(const Backend&) = delete;
  Backend& operator=(const Backend&) = delete;

  // Opens the store and binds the port; on failure returns false and says why.
  bool Start(std::string& error);
  // Serves requests on the HTTP server's own threads until Stop.
  void Serve();
  void Stop();

  int Port() const { return port_; }
  const BackendConfig& Config() const { return config_; }
  Store& GetStore() { return *store_; }

 private:
  BackendConfig config_;
  int port_ = 0;
  std::unique_ptr<Store> store_;
  std::unique_ptr<PasswordHasher> hasher_;
  std::unique_ptr<AuthService> auth_;
  std::unique_ptr<Metrics> metrics_;
  std::unique_ptr<HttpApi> api_;
  std::unique_ptr<HttpServer> http_;
};

}  // namespace zirh::server
