// The read, dispatch, write and keep-alive cycle of one connection, and the limits it applies.
#include "backend/http_session.h"

#include <boost/asio/post.hpp>

#include "backend/connection_limiter.h"
#include "backend/http_request.h"
#include "backend/http_server.h"
#include "backend/metrics.h"

namespace zirh::server {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;

namespace {

constexpr std::size_t kFirstRead = 4096;
constexpr auto kLingerTime = std::chrono::seconds(1);

bool IsBodiless(http::verb method) { return method == http::verb::get || method == http::verb::head; }

}  // namespace

HttpSession::HttpSession(asio::ip::tcp::socket socket, HttpServer& server, std::string address, bool admitted)
    : stream_(std::move(socket)),
      // Room for a whole request at its limits, and a pipelined start of the next.
      buffer_(server.Limits().headerLimit + server.Limits().bodyLimit + kFirstRead),
      server_(server),
      address_(std::move(address)),
      admitted_(admitted) {}

HttpSession::~HttpSession() {
  if (admitted_) server_.Connections().Release(address_);
}

void HttpSession::Start(std::optional<HttpResponse> refusal) {
  if (refusal) {
    refusal->close = true;
    return Answer(std::move(*refusal), "", "other");
  }
  // The first request's deadline runs from the connection's opening: a client that connects and
  // says nothing is dropped as soon as one that says too little.
  stream_.expires_after(server_.Limits().requestTimeout);
  ReadHeader();
}

void HttpSession::WaitForRequest() {
  if (buffer_.size() > 0) {  // a pipelined request has begun already
    stream_.expires_after(server_.Limits().requestTimeout);
    return ReadHeader();
  }
  stream_.expires_after(server_.Limits().keepAliveTimeout);
  stream_.async_read_some(buffer_.prepare(kFirstRead), [self = shared_from_this()](beast::error_code ec, std::size_t bytes) {
    if (ec) return;  // idle too long, or the client went: the session ends with the last handler
    self->buffer_.commit(bytes);
    self->stream_.expires_after(self->server_.Limits().requestTimeout);
    self->ReadHeader();
  });
}

void HttpSession::ReadHeader() {
  const HttpLimits& limits = server_.Limits();
  parser_.emplace();
  parser_->header_limit(static_cast<std::uint32_t>(std::min<std::size_t>(limits.headerLimit, UINT32_MAX)));
  parser_->body_limit(limits.bodyLimit);
  http::async_read_header(stream_, buffer_, *parser_, [self = shared_from_this()](beast::error_code ec, std::size_t) { self->OnHeader(ec); });
}

void HttpSession::OnHeader(beast::error_code ec) {
  const HttpLimits& limits = server_.Limits();
  if (ec == http::error::header_limit) {
    return Refuse(431, "headers-too-large", "the request's header is over " + std::to_string(limits.headerLimit) + " bytes", "");
  }
  // The parser knows a declared length over the limit as soon as the header is read.
  if (ec == http::error::body_limit) {
    return Refuse(413, "payload-too-large", "the request body is larger than the server's limit", std::string(parser_->get().method_string()));
  }
  if (ec == http::error::end_of_stream || ec == beast::error::timeout || ec == asio::error::operation_aborted) return;
  if (ec) return Refuse(400, "bad-request", "the request could not be read: " + ec.message(), "");

  const auto& header = parser_->get();
  std::string method(header.method_string());
  version_ = header.version();
  head_ = header.method() == http::verb::head;
  wantsKeepAlive_ = header.keep_alive();
  if (std::distance(header.begin(), header.end()) > limits.maxHeaders) {
    return Refuse(431, "headers-too-large", "the request has more than " + std::to_string(limits.maxHeaders) + " header fields", method);
  }
  // A body after a GET or HEAD would be read by some servers as the next request; no such body
  // is accepted here, and the connection ends, so nothing can ride in behind it.
  bool hasBody = parser_->chunked() || parser_->content_length().value_or(0) > 0;
  if (IsBodiless(header.method()) && hasBody) {
    return Refuse(400, "bad-request", "a " + method + " request may not have a body", method);
  }
  if (parser_->is_done()) return OnBody({});
  http::async_read(stream_, buffer_, *parser_, [self = shared_from_this()](beast::error_code ec, std::size_t) { self->OnBody(ec); });
}

void HttpSession::OnBody(beast::error_code ec) {
  std::string method(parser_->get().method_string());
  if (ec == http::error::body_limit) {
    return Refuse(413, "payload-too-large", "the request body is larger than the server's limit", method);
  }
  if (ec == beast::error::timeout || ec == asio::error::operation_aborted || ec == http::error::end_of_stream) return;
  if (ec) return Refuse(400, "bad-request", "the request could not be read: " + ec.message(), method);
  Dispatch();
}

void HttpSession::Dispatch() {
  requestStart_ = Clock::now();
  // The deadline is for the request; the handler's time is the server's own.
  stream_.expires_never();
  http::request<http::string_body> message = parser_->release();
  auto request = std::make_shared<HttpRequest>();
  request->method = std::string(message.method_string());
  request->clientAddress = address_;
  for (const auto& field : message) request->headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
  request->body = std::move(message.body());
  if (!request->SetTarget(std::string_view(message.target().data(), message.target().size()))) {
    return Refuse(400, "bad-request", "the request target's percent-encoding is broken", request->method);
  }
  const HttpRoute* route = server_.Router().Find(request->method, request->path, request->pathRest);
  if (!route) {
    return Answer(HttpResponse::Error(404, "not-found", "no such route: " + request->method.substr(0, 16) + " " + request->path.substr(0, 200)),
                  request->method, "other");
  }
  auto self = shared_from_this();
  bool queued = server_.Dispatch(route->lane, [self, route, request] {
    HttpResponse res;
    route->handler(*request, res);
    asio::post(self->stream_.get_executor(), [self, route, request, res = std::move(res)]() mutable {
      self->Answer(std::move(res), request->method, route->name);
    });
  });
  if (!queued) {
    HttpResponse busy = HttpResponse::Error(503, "unavailable", "the server is busy; try again shortly");
    busy.SetHeader("Retry-After", "1");
    Answer(std::move(busy), request->method, route->name);
  }
}

void HttpSession::Refuse(int status, const std::string& kind, const std::string& message, std::string method) {
  HttpResponse res = HttpResponse::Error(status, kind, message);
  res.close = true;
  Answer(std::move(res), std::move(method), "other");
}

void HttpSession::Answer(HttpResponse res, std::string method, std::string route) {
  double seconds = requestStart_ == Clock::time_point{} ? 0 : std::chrono::duration<double>(Clock::now() - requestStart_).count();
  server_.GetMetrics().RecordRequest(method, route, res.status, seconds);
  requestStart_ = {};

  served_ += 1;
  bool keepAlive = !res.close && wantsKeepAlive_ && served_ < server_.Limits().keepAliveRequests;
  response_ = {};
  response_.version(version_);
  response_.result(static_cast<unsigned>(res.status));
  if (!res.contentType.empty()) response_.set(http::field::content_type, res.contentType);
  for (auto& [name, value] : res.headers) response_.insert(name, value);
  response_.keep_alive(keepAlive);
  std::size_t length = res.body.size();
  response_.body() = std::move(res.body);
  response_.prepare_payload();
  if (head_) {
    // A HEAD answer tells the length of what a GET would send, and sends none of it.
    response_.content_length(length);
    response_.body().clear();
  }
  stream_.expires_after(server_.Limits().writeTimeout);
  http::async_write(stream_, response_, [self = shared_from_this(), keepAlive](beast::error_code ec, std::size_t) { self->OnWritten(ec, keepAlive); });
}

void HttpSession::OnWritten(beast::error_code ec, bool keepAlive) {
  if (ec) return;
  if (!keepAlive) return Linger();
  head_ = false;
  WaitForRequest();
}

void HttpSession::Linger() {
  beast::error_code ignored;
  stream_.socket().shutdown(asio::ip::tcp::socket::shutdown_send, ignored);
  stream_.expires_after(kLingerTime);
  buffer_.clear();
  Drain(server_.Limits().headerLimit + server_.Limits().bodyLimit);
}

void HttpSession::Drain(std::size_t budget) {
  // Closing with unread bytes would send a reset, which can discard the answer before the
  // client reads it. Reading stops at the client's end of stream, the linger deadline, or once
  // a client that goes on sending has sent as much as a whole request.
  stream_.async_read_some(buffer_.prepare(kFirstRead), [self = shared_from_this(), budget](beast::error_code ec, std::size_t bytes) {
    if (ec || bytes >= budget) return;
    self->buffer_.clear();
    self->Drain(budget - bytes);
  });
}

}  // namespace zirh::server
