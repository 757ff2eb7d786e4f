// zirh-server: the backend HTTP API and the room server in one process, until SIGINT or SIGTERM.
#include <CLI/CLI.hpp>
#include <spdlog/spdlog.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "backend/backend.h"
#include "backend/store.h"

#if __has_include("room/room_server.h")
#include "room/room_server.h"
#define ZIRH_WITH_ROOM_SERVER 1
#endif

namespace {

// Blocks SIGINT and SIGTERM in every thread; the main thread then waits for them with sigwait.
sigset_t BlockStopSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  return signals;
}

// Why the SQLite store under a data directory cannot be checked, or empty when it can. A check
// never creates the directory or the database: an empty one made on the spot would pass as sound.
std::string MissingSqliteStore(const std::filesystem::path& dir, const std::filesystem::path& database) {
  const std::string fix = "pass the --data-dir the server runs with (or set ZIRH_DATA_DIR)";
  std::error_code ec;
  if (!std::filesystem::exists(dir, ec))
    return "the data directory " + dir.string() + " does not exist: " + fix;
  if (!std::filesystem::is_directory(dir, ec))
    return "the data directory " + dir.string() + " is not a directory: " + fix;
  if (!std::filesystem::exists(database, ec))
    return "there is no database in " + dir.string() + " (" + database.filename().string() +
           " is missing; the server makes it when it first starts): " + fix;
  return {};
}

int CheckStore(const zirh::server::BackendConfig& config) {
  zirh::server::StoreConfig storeConfig = config.store;
  if (storeConfig.engine == "sqlite") {
    const std::filesystem::path dir = config.ResolvedDataDir();
    storeConfig.sqlitePath = (dir / "zirh.sqlite3").string();
    if (std::string missing = MissingSqliteStore(dir, storeConfig.sqlitePath); !missing.empty()) {
      std::fprintf(stderr, "zirh-server: cannot check the store: %s\n", missing.c_str());
      return 1;
    }
  }
  std::string error;
  auto store = zirh::server::Store::Open(storeConfig, error);
  if (!store) {
    std::fprintf(stderr, "zirh-server: %s\n", error.c_str());
    return 1;
  }
  std::string problem = store->CheckIntegrity();
  if (!problem.empty()) {
    std::fprintf(stderr, "zirh-server: the store is damaged: %s\n", problem.c_str());
    return 1;
  }
  std::printf("store ok\n");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"zirh-server: the Zırh room server (UDP) and backend HTTP API (accounts, cloud database, remote settings)"};
  app.set_config("--config", "", "Read options from an INI or TOML file (keys as the long option names)");
  zirh::server::BackendConfig backendConfig;
#ifdef ZIRH_WITH_ROOM_SERVER
  zirh::server::RoomServerConfig roomConfig;
  zirh::server::AddRoomOptions(app, roomConfig);
#endif
  zirh::server::AddBackendOptions(app, backendConfig);
  bool checkOnly = false;
  app.add_flag("--check-store", checkOnly, "Check the store's integrity, print the outcome and exit");
  CLI11_PARSE(app, argc, argv);
#ifdef ZIRH_WITH_ROOM_SERVER
  // One --game-version: the version players must run, which the room server enforces and the
  // remote setting "GameVersion" announces. Without it the setting keeps its own default.
  if (app.get_option("--game-version")->count() > 0) {
    backendConfig.gameVersion = roomConfig.gameVersion;
  }
#endif

  if (checkOnly) return CheckStore(backendConfig);

  sigset_t stopSignals = BlockStopSignals();

  zirh::server::Backend backend(backendConfig);
  std::string error;
  if (!backend.Start(error)) {
    spdlog::critical("{}", error);
    return 1;
  }
  std::atomic<bool> stop{false};
#ifdef ZIRH_WITH_ROOM_SERVER
  zirh::server::RoomServer rooms(roomConfig);
  if (!rooms.Start(error)) {
    spdlog::critical("{}", error);
    return 1;
  }
  std::thread roomThread([&] { rooms.Run(stop); });
#endif
  backend.Serve();
  spdlog::info("HTTP API on http://{}:{}/ (store: {}; {} password hashes at once)", backendConfig.host, backend.Port(),
               backendConfig.store.engine, backendConfig.ResolvedHashConcurrency());
  std::printf("zirh-server ready: http port %d\n", backend.Port());
  std::fflush(stdout);

  int signal = 0;
  sigwait(&stopSignals, &signal);
  spdlog::info("stopping on signal {}", signal);
  stop = true;
#ifdef ZIRH_WITH_ROOM_SERVER
  roomThread.join();
#endif
  backend.Stop();
  return 0;
}
