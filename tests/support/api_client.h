// A small JSON client of the backend's HTTP API for tests. Its HTTP library stays in the .cpp, so
// the many test files that include the backend fixture do not compile it (and its <regex>) again.
#pragma once

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

namespace zirh::test {

struct Reply {
  int status = 0;  // 0 when no answer came
  nlohmann::json body;
  std::string text;
  std::string retryAfter;  // the Retry-After header, when there is one
};

class ApiClient {
 public:
  explicit ApiClient(int port);
  ~ApiClient();
  ApiClient(ApiClient&&) noexcept;
  ApiClient& operator=(ApiClient&&) noexcept;

  void SetToken(std::string token) { token_ = std::move(token); }
  Reply Send(const std::string& method, const std::string& path, const std::string& body = {});
  Reply Send(const std::string& method, const std::string& path, const nlohmann::json& body) {
    return Send(method, path, body.dump());
  }

 private:
  struct Http;
  std::unique_ptr<Http> http_;
  std::string token_;
};

}  // namespace zirh::test
