// The JSON error answer every failure of the API shares.
#include "backend/http_response.h"

#include <nlohmann/json.hpp>

namespace zirh::server {

HttpResponse HttpResponse::Error(int status, const std::string& kind, const std::string& message) {
  using nlohmann::json;
  HttpResponse res;
  res.status = status;
  res.SetContent(json{{"error", kind}, {"message", message}}.dump(-1, ' ', false, json::error_handler_t::replace), "application/json");
  return res;
}

}  // namespace zirh::server
