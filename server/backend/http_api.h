// The versioned HTTP JSON API: routes, access rules and the mapping of errors to statuses.
#pragma once

#include <string>

#include "backend/auth_service.h"
#include "backend/http_router.h"
#include "backend/metrics.h"
#include "backend/store.h"

namespace zirh::server {

class HttpApi {
 public:
  HttpApi(Store& store, AuthService& auth, Metrics& metrics, std::string gameVersion)
      : store_(store), auth_(auth), metrics_(metrics), gameVersion_(std::move(gameVersion)) {}

  // Adds every route of the API to `router`.
  void Register(HttpRouter& router);

 private:
  void CreateAccount(const HttpRequest& req, HttpResponse& res);
  void SignIn(const HttpRequest& req, HttpResponse& res);
  void SignOut(const HttpRequest& req, HttpResponse& res);
  void UpdateProfile(const HttpRequest& req, HttpResponse& res);
  void ReadTree(const HttpRequest& req, HttpResponse& res);
  void WriteValue(const HttpRequest& req, HttpResponse& res);
  void AddValue(const HttpRequest& req, HttpResponse& res);
  void UpdatePaths(const HttpRequest& req, HttpResponse& res);
  void Settings(const HttpRequest& req, HttpResponse& res);
  void Health(const HttpRequest& req, HttpResponse& res);

  // The signed-in uid for the request's bearer token; answers 401 and returns false otherwise.
  bool Authenticate(const HttpRequest& req, HttpResponse& res, std::string& uid);
  // Times `operation` on the store into the metrics.
  template <typename F>
  auto Timed(const char* operation, F&& body);

  Store& store_;
  AuthService& auth_;
  Metrics& metrics_;
  std::string gameVersion_;
};

}  // namespace zirh::server
