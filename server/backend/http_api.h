// The versioned HTTP JSON API: routes, access rules and the mapping of errors to statuses.
#pragma once

#include <string>

#include "backend/auth_service.h"
#include "backend/metrics.h"
#include "backend/store.h"

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace zirh::server {

class HttpApi {
 public:
  HttpApi(Store& store, AuthService& auth, Metrics& metrics, std::string gameVersion)
      : store_(store), auth_(auth), metrics_(metrics), gameVersion_(std::move(gameVersion)) {}

  void Register(httplib::Server& server);

 private:
  void CreateAccount(const httplib::Request& req, httplib::Response& res);
  void SignIn(const httplib::Request& req, httplib::Response& res);
  void SignOut(const httplib::Request& req, httplib::Response& res);
  void UpdateProfile(const httplib::Request& req, httplib::Response& res);
  void ReadTree(const httplib::Request& req, httplib::Response& res);
  void WriteValue(const httplib::Request& req, httplib::Response& res);
  void AddValue(const httplib::Request& req, httplib::Response& res);
  void UpdatePaths(const httplib::Request& req, httplib::Response& res);
  void Settings(const httplib::Request& req, httplib::Response& res);
  void Health(const httplib::Request& req, httplib::Response& res);

  // The signed-in uid for the request's bearer token; answers 401 and returns false otherwise.
  bool Authenticate(const httplib::Request& req, httplib::Response& res, std::string& uid);
  // Times `operation` on the store into the metrics.
  template <typename F>
  auto Timed(const char* operation, F&& body);

  Store& store_;
  AuthService& auth_;
  Metrics& metrics_;
  std::string gameVersion_;
};

}  // namespace zirh::server
