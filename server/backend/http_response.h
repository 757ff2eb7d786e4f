// The answer a handler of the API builds: status, extra headers and a body with its type.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace zirh::server {

struct HttpResponse {
  int status = 200;
  std::string body;
  std::string contentType;
  std::vector<std::pair<std::string, std::string>> headers;
  bool close = false;  // the server closes the connection after this answer

  void SetContent(std::string text, std::string type) {
    body = std::move(text);
    contentType = std::move(type);
  }
  void SetHeader(std::string name, std::string value) { headers.emplace_back(std::move(name), std::move(value)); }

  // The API's failure form: {"error": kind, "message": text}.
  static HttpResponse Error(int status, const std::string& kind, const std::string& message);
};

}  // namespace zirh::server
