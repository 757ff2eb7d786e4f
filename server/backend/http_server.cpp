// Listening, accepting under the connection limits, the I/O threads and the worker pools.
#include "backend/http_server.h"

#include <spdlog/spdlog.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>

#include <thread>
#include <vector>

#include "backend/bounded_thread_pool.h"
#include "backend/connection_limiter.h"
#include "backend/http_session.h"
#include "backend/metrics.h"

namespace zirh::server {

namespace asio = boost::asio;
using asio::ip::tcp;

namespace {

// The key the connection limits count by: the address, or an IPv6 client's /64, which is what
// one subscriber is usually given.
std::string ClientKey(const asio::ip::address& address) {
  if (address.is_v6()) {
    asio::ip::address_v6 v6 = address.to_v6();
    // An IPv4 client on an IPv6 socket shows up as a mapped address. Turning it back gives the
    // same key as plain IPv4; otherwise all mapped clients would share one /64.
    if (v6.is_v4_mapped()) return asio::ip::make_address_v4(asio::ip::v4_mapped, v6).to_string();
    asio::ip::address_v6::bytes_type bytes = v6.to_bytes();
    // The bytes are in network order, so clearing 8 to 15 keeps the upper 64 bits.
    std::fill(bytes.begin() + 8, bytes.end(), 0);
    return asio::ip::address_v6(bytes).to_string() + "/64";
  }
  return address.to_string();
}

}  // namespace

struct HttpServer::Io {
  Io(HttpServer& owner, const HttpLimits& limits)
      : server(owner),
        acceptor(context),
        retry(context),
        storePool(limits.workerThreads, limits.workerQueue),
        hashPool(limits.hashThreads, limits.hashQueue) {}

  void Accept() {
    // Each socket gets its own strand, so one session's handlers never overlap although several
    // threads may run the context. One accept is pending at a time: the next starts from this
    // handler or from the retry timer.
    acceptor.async_accept(asio::make_strand(context), [this](boost::system::error_code ec, tcp::socket socket) {
      if (ec == asio::error::operation_aborted) return;
      if (ec) {
        spdlog::warn("the HTTP API could not accept a connection: {}; retrying", ec.message());
        // A lasting error would fail the next accept at once, so rearming without a pause would
        // spin.
        retry.expires_after(std::chrono::milliseconds(50));
        retry.async_wait([this](boost::system::error_code waitError) {
          if (!waitError) Accept();
        });
        return;
      }
      Admit(std::move(socket));
      Accept();
    });
  }

  // Counts the connection in, or answers it with the limit it ran into and closes it.
  void Admit(tcp::socket socket) {
    boost::system::error_code ec;
    tcp::endpoint peer = socket.remote_endpoint(ec);
    // The peer has already gone; returning here closes the socket before anything is counted.
    if (ec) return;
    socket.set_option(tcp::no_delay(true), ec);
    std::string key = ClientKey(peer.address());
    ConnectionLimiter::Verdict verdict = server.connections_->Acquire(key);
    bool admitted = verdict == ConnectionLimiter::Verdict::Admitted;
    std::optional<HttpResponse> refusal;
    if (!admitted) {
      bool fromAddress = verdict == ConnectionLimiter::Verdict::TooManyFromAddress;
      server.metrics_.RecordRefusedConnection(fromAddress ? "address" : "total");
      refusal = HttpResponse::Error(fromAddress ? 429 : 503, "too-many-connections",
                                    fromAddress ? "too many open connections from your address; close some and retry"
                                                : "the server has too many open connections; retry shortly");
      refusal->SetHeader("Retry-After", "1");
    }
    // Pending handlers keep the session alive, not this object. Its destructor gives back the
    // count taken above, so it needs the same key, and `admitted` to know whether there is a
    // count.
    std::make_shared<HttpSession>(std::move(socket), server, std::move(key), admitted)->Start(std::move(refusal));
  }

  HttpServer& server;
  // Declared before the acceptor and timer built on it, so it is destroyed after them.
  asio::io_context context;
  tcp::acceptor acceptor;
  asio::steady_timer retry;  // after a failed accept (out of file descriptors), a pause
  std::vector<std::thread> threads;
  BoundedThreadPool storePool;
  BoundedThreadPool hashPool;
};

// Member order matters: Io reads limits_ while it is built, and io_ is destroyed before
// connections_, so sessions still held by the context can release their counts into a live
// limiter.
HttpServer::HttpServer(HttpLimits limits, HttpRouter router, Metrics& metrics)
    : limits_(limits),
      router_(std::move(router)),
      metrics_(metrics),
      connections_(std::make_unique<ConnectionLimiter>(limits.maxConnections, limits.maxConnectionsPerAddress)),
      io_(std::make_unique<Io>(*this, limits_)) {}

HttpServer::~HttpServer() { Stop(); }

bool HttpServer::Bind(const std::string& host, int port, std::string& error) {
  boost::system::error_code ec;
  tcp::resolver resolver(io_->context);
  auto endpoints = resolver.resolve(host, std::to_string(port), tcp::resolver::passive, ec);
  if (ec || endpoints.empty()) {
    error = "cannot resolve the HTTP address " + host + ": " + ec.message() + " (set --http-host to an address of this machine)";
    return false;
  }
  tcp::endpoint endpoint = endpoints.begin()->endpoint();
  tcp::acceptor& acceptor = io_->acceptor;
  acceptor.open(endpoint.protocol(), ec);
  // Each step runs only if the one before succeeded, so ec keeps the first failure for the message
  // below.
  if (!ec) acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
  if (!ec) acceptor.bind(endpoint, ec);
  if (!ec) acceptor.listen(1024, ec);
  if (ec) {
    error = "cannot listen for HTTP on " + host + ":" + std::to_string(port) + ": " + ec.message() +
            " (is another zirh-server running? choose another --http-port)";
    boost::system::error_code ignored;
    acceptor.close(ignored);
    return false;
  }
  // Asked of the socket, because for port 0 the system has chosen the number.
  port_ = acceptor.local_endpoint().port();
  return true;
}

void HttpServer::Start() {
  // The accept is queued before the threads start, because run() returns at once when the context
  // has no work.
  io_->Accept();
  for (int i = 0; i < std::max(1, limits_.ioThreads); ++i) io_->threads.emplace_back([this] { io_->context.run(); });
}

void HttpServer::Stop() {
  // stop() makes run() return without waiting for queued handlers. The acceptor is closed only
  // after the joins, when no I/O thread can be using it.
  io_->context.stop();
  for (auto& t : io_->threads) t.join();
  // Emptied so that the destructor's Stop after an explicit one has nothing to join.
  io_->threads.clear();
  boost::system::error_code ignored;
  io_->acceptor.close(ignored);
  // Handlers that already run finish; their answers go nowhere once the I/O threads are gone.
  io_->storePool.Shutdown();
  io_->hashPool.Shutdown();
}

bool HttpServer::Dispatch(HttpLane lane, std::function<void()> job) {
  return (lane == HttpLane::Hash ? io_->hashPool : io_->storePool).TryPost(std::move(job));
}

}  // namespace zirh::server
