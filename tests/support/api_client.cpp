// ApiClient over cpp-httplib.
#include "tests/support/api_client.h"

#include <httplib.h>

namespace zirh::test {

// Sends one JSON request per call to a server on the loopback address and flattens the answer into
// a Reply. The httplib client sits behind a pointer in this struct, so the constructor, destructor
// and moves are defined below it, where the type is complete. A token set beforehand goes out as a
// bearer header with each later request.
struct ApiClient::Http {
  explicit Http(int port) : client("127.0.0.1", port) {
    client.set_connection_timeout(5);
    client.set_tcp_nodelay(true);
    client.set_read_timeout(30);
  }
  httplib::Client client;
};

ApiClient::ApiClient(int port) : http_(std::make_unique<Http>(port)) {}
ApiClient::~ApiClient() = default;
ApiClient::ApiClient(ApiClient&&) noexcept = default;
ApiClient& ApiClient::operator=(ApiClient&&) noexcept = default;

Reply ApiClient::Send(const std::string& method, const std::string& path, const std::string& body) {
  httplib::Client& client = http_->client;
  httplib::Headers headers;
  if (!token_.empty()) headers.emplace("Authorization", "Bearer " + token_);
  // A method name other than the four compared here goes out as PATCH.
  httplib::Result result = method == "GET"      ? client.Get(path.c_str(), headers)
                           : method == "DELETE" ? client.Delete(path.c_str(), headers)
                           : method == "POST"   ? client.Post(path.c_str(), headers, body, "application/json")
                           : method == "PUT"    ? client.Put(path.c_str(), headers, body, "application/json")
                                                : client.Patch(path.c_str(), headers, body, "application/json");
  Reply reply;
  // Without an answer the status stays 0, which sets it apart from an HTTP error.
  if (!result) return reply;
  reply.status = result->status;
  reply.text = result->body;
  reply.retryAfter = result->get_header_value("Retry-After");
  // Exceptions are off: a body that is not JSON, an empty one included, gives a discarded value,
  // and text still holds it raw.
  reply.body = nlohmann::json::parse(result->body, nullptr, false);
  return reply;
}

}  // namespace zirh::test
