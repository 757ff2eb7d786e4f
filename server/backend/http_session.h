// One HTTP connection of the server: reads a request under the deadline and the limits, hands
// it to a worker, writes the answer, and waits for the next one while keep-alive allows.
#pragma once

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "backend/http_response.h"

namespace zirh::server {

class HttpServer;

class HttpSession : public std::enable_shared_from_this<HttpSession> {
 public:
  // `admitted`: whether the connection limits let this connection in; a refused one only gets
  // `refusal` and is closed.
  HttpSession(boost::asio::ip::tcp::socket socket, HttpServer& server, std::string address, bool admitted);
  ~HttpSession();

  void Start(std::optional<HttpResponse> refusal);

 private:
  using Clock = std::chrono::steady_clock;

  void WaitForRequest();
  void ReadHeader();
  void OnHeader(boost::beast::error_code ec);
  void OnBody(boost::beast::error_code ec);
  void Dispatch();
  // Answers a request that cannot be served, and ends the connection after it.
  void Refuse(int status, const std::string& kind, const std::string& message, std::string method);
  // Writes `res`; `method` and `route` label it in the metrics.
  void Answer(HttpResponse res, std::string method, std::string route);
  void OnWritten(boost::beast::error_code ec, bool keepAlive);
  // Ends the connection so that the client still reads the last answer: no more sending, then
  // what the client still sends is read and dropped for a moment before the socket closes.
  void Linger();
  void Drain(std::size_t budget);

  boost::beast::tcp_stream stream_;
  boost::beast::flat_buffer buffer_;
  std::optional<boost::beast::http::request_parser<boost::beast::http::string_body>> parser_;
  boost::beast::http::response<boost::beast::http::string_body> response_;
  HttpServer& server_;
  std::string address_;
  bool admitted_;
  bool head_ = false;
  unsigned version_ = 11;
  bool wantsKeepAlive_ = false;
  int served_ = 0;
  Clock::time_point requestStart_;
};

}  // namespace zirh::server
