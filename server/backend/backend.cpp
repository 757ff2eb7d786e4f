// Wiring of the backend: data directory, store, services, and the cpp-httplib server's limits.
#include "backend/backend.h"

#include <httplib.h>
#include <sodium.h>
#include <spdlog/spdlog.h>
#include <sys/socket.h>

#include <atomic>
#include <filesystem>

#include "backend/auth_service.h"
#include "backend/bounded_thread_pool.h"
#include "backend/http_api.h"
#include "backend/metrics.h"
#include "backend/password_hasher.h"
#include "backend/store.h"

namespace zirh::server {

// cpp-httplib listens with a backlog of 5; a burst of clients connecting at once would see
// dropped SYNs and one-second retries, so the backlog is raised once the socket is bound.
class HttpServer : public httplib::Server {
 public:
  void RaiseBacklog(int backlog) { ::listen(svr_sock_, backlog); }
};

Backend::Backend(BackendConfig config) : config_(std::move(config)) {}

Backend::~Backend() { Stop(); }

bool Backend::Start(std::string& error) {
  if (sodium_init() < 0) {
    error = "libsodium could not initialise";
    return false;
  }
  StoreConfig storeConfig = config_.store;
  if (storeConfig.engine == "sqlite" && storeConfig.sqlitePath.empty()) {
    std::filesystem::path dir = config_.ResolvedDataDir();
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) {
      error = "cannot create the data directory " + dir.string() + ": " + ec.message() + " (set --data-dir)";
      return false;
    }
    // The database holds password hashes: only the server's user may enter.
    std::filesystem::permissions(dir, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace, ec);
    storeConfig.sqlitePath = (dir / "zirh.sqlite3").string();
  }
  store_ = Store::Open(storeConfig, error);
  if (!store_) return false;

  hasher_ = std::make_unique<PasswordHasher>(config_.hashConcurrency);
  auth_ = std::make_unique<AuthService>(*store_, *hasher_, config_.sessionTtlSeconds * 1000);
  metrics_ = std::make_unique<Metrics>();
  api_ = std::make_unique<HttpApi>(*store_, *auth_, *metrics_, config_.gameVersion);

  http_ = std::make_unique<HttpServer>();
  int threads = config_.httpThreads;
  http_->new_task_queue = [threads] { return new BoundedThreadPool(threads, static_cast<std::size_t>(threads) * 4); };
  http_->set_payload_max_length(config_.bodyLimit);
  http_->set_keep_alive_max_count(static_cast<std::size_t>(config_.keepAliveRequests));
  http_->set_keep_alive_timeout(config_.keepAliveSeconds);
  http_->set_read_timeout(10);
  http_->set_write_timeout(10);
  http_->set_tcp_nodelay(true);
  api_->Register(*http_);

  if (config_.port == 0) {
    port_ = http_->bind_to_any_port(config_.host);
    if (port_ < 0) port_ = 0;
  } else {
    port_ = http_->bind_to_port(config_.host, config_.port) ? config_.port : 0;
  }
  if (port_ == 0) {
    error = "cannot listen for HTTP on " + config_.host + ":" + std::to_string(config_.port) +
            " (is another zirh-server running? choose another --http-port)";
    return false;
  }
  http_->RaiseBacklog(256);
  return true;
}

void Backend::Serve() {
  auto finished = std::make_shared<std::atomic<bool>>(false);
  thread_ = std::thread([this, finished] {
    if (!http_->listen_after_bind()) spdlog::error("the HTTP API stopped listening on port {}", port_);
    finished->store(true);
  });
  // Return once requests are being accepted, so callers can connect at once.
  while (!http_->is_running() && !finished->load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void Backend::Stop() {
  if (http_) http_->stop();
  if (thread_.joinable()) thread_.join();
}

}  // namespace zirh::server
