// Settings of the backend HTTP API, and their command-line options.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "backend/password_hasher.h"
#include "backend/store.h"

namespace CLI {
class App;
}

namespace zirh::server {

struct BackendConfig {
  std::string host = "127.0.0.1";
  int port = 47780;  // 0 picks a free port
  std::string dataDir;  // empty: $XDG_DATA_HOME/zirh-server or ~/.local/share/zirh-server
  StoreConfig store;
  std::string gameVersion = "1.0";  // the remote "GameVersion"; "BAKIM" means maintenance
  std::int64_t sessionTtlSeconds = 7 * 24 * 3600;
  std::size_t bodyLimit = 64 * 1024;
  std::size_t headerLimit = 16 * 1024;
  int maxHeaders = 64;
  double requestTimeoutSeconds = 10;  // headers and body of one request together
  int maxConnections = 2048;
  int maxConnectionsPerAddress = 64;
  int httpIoThreads = 2;  // serve every connection
  int httpThreads = 32;  // run the handlers (store reads and writes)
  int hashConcurrency = 0;  // argon2id hashes at once; 0: sized to the machine
  HashCost hashCost;  // of new hashes; a sign-in brings an older hash up to it
  int keepAliveRequests = 100;
  int keepAliveSeconds = 5;
  int signUpsPerHour = 10;  // per client address
  std::int64_t recordQuotaBytes = 16 * 1024;  // per player record, users/<uid>

  // The data directory, after the defaults.
  std::string ResolvedDataDir() const;
  // Hashes at once: the flag, or else one per core this process may run on, as many as a
  // quarter of the memory holds at the hash cost's memory each.
  int ResolvedHashConcurrency() const;
};

// Adds the backend's options (each also read from a ZIRH_* environment variable) to `app`;
// --game-version only when `app` has none yet.
void AddBackendOptions(CLI::App& app, BackendConfig& config);

}  // namespace zirh::server
