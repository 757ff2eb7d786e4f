// Wiring of the backend: data directory, store, services, and the HTTP server's limits.
#include "backend/backend.h"

#include <sodium.h>

#include <filesystem>

#include "backend/auth_service.h"
#include "backend/http_api.h"
#include "backend/http_server.h"
#include "backend/metrics.h"
#include "backend/password_hasher.h"
#include "backend/store.h"

namespace zirh::server {

namespace {

// Builds the backend in dependency order and runs its HTTP server. Start turns the config into a
// store, hasher, account service, metrics and API, then moves the API's routes into the server and
// binds the port. AuthService keeps references to the store and hasher, so both must outlive it.
// Serve must follow a Start that returned true, because it uses the server unchecked. The
// destructor stops the server before the members go, which happens in reverse order of
// declaration, server first.
HttpLimits LimitsOf(const BackendConfig& config) {
  HttpLimits limits;
  limits.requestTimeout = std::chrono::milliseconds(static_cast<std::int64_t>(config.requestTimeoutSeconds * 1000));
  limits.keepAliveTimeout = std::chrono::seconds(config.keepAliveSeconds);
  limits.headerLimit = config.headerLimit;
  limits.maxHeaders = config.maxHeaders;
  limits.bodyLimit = config.bodyLimit;
  limits.keepAliveRequests = config.keepAliveRequests;
  limits.maxConnections = config.maxConnections;
  limits.maxConnectionsPerAddress = config.maxConnectionsPerAddress;
  limits.ioThreads = config.httpIoThreads;
  limits.workerThreads = config.httpThreads;
  // Widened before multiplying, so the product is a size_t: the default 32 threads give a queue of
  // 1024.
  limits.workerQueue = static_cast<std::size_t>(config.httpThreads) * 32;
  // Sign-ins wait here for a hash; enough queue for a crowd arriving at once, not for a flood.
  limits.hashThreads = config.ResolvedHashConcurrency();
  limits.hashQueue = static_cast<std::size_t>(limits.hashThreads) * 128;
  return limits;
}

}  // namespace

Backend::Backend(BackendConfig config) : config_(std::move(config)) {}

Backend::~Backend() { Stop(); }

bool Backend::Start(std::string& error) {
  // Comes before the hasher, tokens and uids that need libsodium. A repeated call returns 1, so
  // only a negative result is a failure.
  if (sodium_init() < 0) {
    error = "libsodium could not initialise";
    return false;
  }
  StoreConfig storeConfig = config_.store;
  storeConfig.recordQuotaBytes = config_.recordQuotaBytes;
  if (storeConfig.engine == "sqlite" && storeConfig.sqlitePath.empty()) {
    std::filesystem::path dir = config_.ResolvedDataDir();
    std::error_code ec;
    // A directory that exists already leaves ec clear, so restarts pass.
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

  hasher_ = std::make_unique<PasswordHasher>(config_.ResolvedHashConcurrency(), config_.hashCost);
  auth_ = std::make_unique<AuthService>(*store_, *hasher_, config_.sessionTtlSeconds * 1000, config_.signUpsPerHour);
  metrics_ = std::make_unique<Metrics>();
  api_ = std::make_unique<HttpApi>(*store_, *auth_, *metrics_, config_.gameVersion);

  HttpRouter router;
  api_->Register(router);
  http_ = std::make_unique<HttpServer>(LimitsOf(config_), std::move(router), *metrics_);
  if (!http_->Bind(config_.host, config_.port, error)) return false;
  // Read back after the bind, since a configured port of 0 lets the system choose.
  port_ = http_->Port();
  return true;
}

void Backend::Serve() { http_->Start(); }

void Backend::Stop() {
  // Null when Start never ran or failed before the server was made.
  if (http_) http_->Stop();
}

}  // namespace zirh::server
