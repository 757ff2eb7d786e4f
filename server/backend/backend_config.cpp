// Backend options: flags, their ZIRH_* environment variables, and the default data directory.
#include "backend/backend_config.h"

#include <CLI/CLI.hpp>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

namespace zirh::server {

// Declares the backend's command-line options and works out the settings that depend on the
// machine. AddBackendOptions ties each option to a field of one BackendConfig, which CLI11 fills
// when the app parses. Two fields may stay unset, an empty data directory and a hash concurrency
// of 0, and the Resolved methods settle them at each call without writing the result back. The
// data directory falls from the explicit value to XDG_DATA_HOME, then HOME, then a relative
// folder, and a variable set to an empty string counts as unset.
std::string BackendConfig::ResolvedDataDir() const {
  if (!dataDir.empty()) return dataDir;
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::string(xdg) + "/zirh-server";
  if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.local/share/zirh-server";
  return "zirh-server-data";
}

namespace {

// Counts the cores in the process's affinity mask, so a server pinned to 2 cores of a 16-core
// machine gets 2.
int UsableCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
  // Reached when the mask cannot be read, for instance when the kernel's is larger than cpu_set_t.
  // sysconf may return -1, which the maximum lifts to 1.
  return static_cast<int>(std::max(1L, sysconf(_SC_NPROCESSORS_ONLN)));
}

// The memory this process may use: the machine's, or its cgroup's limit when lower.
std::int64_t UsableMemory() {
  // The cast makes the product 64-bit, as page count times page size can pass 32 bits.
  std::int64_t bytes = static_cast<std::int64_t>(sysconf(_SC_PHYS_PAGES)) * sysconf(_SC_PAGESIZE);
  std::ifstream limit("/sys/fs/cgroup/memory.max");
  std::string text;
  // The cgroup v2 file holds a byte count, or the word "max" for no limit. Where the file is
  // missing the read fails and the machine's figure stands.
  if (limit >> text && text != "max") {
    try {
      bytes = std::min(bytes, static_cast<std::int64_t>(std::stoll(text)));
    } catch (const std::exception&) {
      // An unreadable limit leaves the machine's memory.
    }
  }
  return bytes;
}

}  // namespace

// Start sizes the hasher with this and LimitsOf the hash threads, so both follow the same rule. An
// explicit setting is returned as it is, without the memory check below.
int BackendConfig::ResolvedHashConcurrency() const {
  if (hashConcurrency > 0) return hashConcurrency;
  // MiB to bytes: 64 MiB becomes 67,108,864. The option's minimum of 7 MiB keeps this divisor
  // above zero.
  auto hashBytes = static_cast<std::int64_t>(hashCost.memoryMiB) << 20;
  // With 8 GiB usable and 64 MiB a hash, a quarter is 2 GiB, which holds 32 hashes. The cap of 64
  // is applied in 64 bits, before narrowing to int.
  auto byMemory = static_cast<int>(std::min<std::int64_t>(64, UsableMemory() / 4 / hashBytes));
  // The scarcer of cores and memory decides: 4 cores with room for 32 hashes give 4. With 128 MiB
  // usable and 64 MiB a hash the division gives 0, and the clamp raises it to 1 so that sign-ins
  // can still proceed.
  return std::clamp(std::min(UsableCores(), byMemory), 1, 64);
}

// Options hold references into `config`, so it must outlive the parse, and its fields have their
// final values only afterwards. A flag wins over its environment variable, which wins over the
// value already in the field. capture_default_str takes that value now for the help text, so
// changes to the defaults belong before this call.
void AddBackendOptions(CLI::App& app, BackendConfig& config) {
  app.add_option("--http-host", config.host, "Address the HTTP API listens on")->envname("ZIRH_HTTP_HOST")->capture_default_str();
  app.add_option("--http-port", config.port, "Port of the HTTP API (0: any free port)")
      ->envname("ZIRH_HTTP_PORT")
      ->check(CLI::Range(0, 65535))
      ->capture_default_str();
  app.add_option("--data-dir", config.dataDir,
                 "Directory of the SQLite database (default $XDG_DATA_HOME/zirh-server or ~/.local/share/zirh-server)")
      ->envname("ZIRH_DATA_DIR");
  // Start compares the engine name exactly, and IsMember likewise matches case here.
  app.add_option("--store", config.store.engine, "Storage engine")
      ->envname("ZIRH_STORE")
      ->check(CLI::IsMember({"sqlite", "postgres"}))
      ->capture_default_str();
  app.add_option("--postgres-url", config.store.postgresUrl, "libpq connection URL for --store postgres")
      ->envname("ZIRH_POSTGRES_URL");
  app.add_option("--sqlite-sync", config.store.sqliteSynchronous,
                 "SQLite synchronous mode: full survives power loss, normal only a crash of the process")
      ->envname("ZIRH_SQLITE_SYNC")
      ->check(CLI::IsMember({"full", "normal"}))
      ->capture_default_str();
  app.add_option("--store-connections", config.store.connections, "SQLite readers or PostgreSQL connections")
      ->envname("ZIRH_STORE_CONNECTIONS")
      ->check(CLI::Range(1, 256))
      ->capture_default_str();
  // In zirh-server the room server owns --game-version too; main.cpp then copies its value here.
  if (!app.get_option_no_throw("--game-version")) {
    // CLI11 throws when a name is added twice, hence the look first with the lookup that returns
    // null instead of throwing.
    app.add_option("--game-version", config.gameVersion, "The remote setting GameVersion (BAKIM: maintenance)")
        ->envname("ZIRH_GAME_VERSION")
        ->capture_default_str();
  }
  // The bounds are spelled as 64-bit to match the field. The top, 366 days, is 31,622,400 seconds,
  // which Start multiplies by 1000 for AuthService, well within range.
  app.add_option("--session-ttl", config.sessionTtlSeconds, "Seconds a session token stays valid")
      ->envname("ZIRH_SESSION_TTL")
      ->check(CLI::Range(std::int64_t{1}, std::int64_t{366} * 24 * 3600))
      ->capture_default_str();
  app.add_option("--body-limit", config.bodyLimit, "Largest request body in bytes; larger ones get 413")
      ->envname("ZIRH_BODY_LIMIT")
      ->check(CLI::Range(std::size_t{256}, std::size_t{64} << 20))
      ->capture_default_str();
  app.add_option("--header-limit", config.headerLimit, "Largest request line and header fields together, in bytes; larger get 431")
      ->envname("ZIRH_HEADER_LIMIT")
      ->check(CLI::Range(std::size_t{1024}, std::size_t{1} << 20))
      ->capture_default_str();
  app.add_option("--max-headers", config.maxHeaders, "Most header fields in one request; more get 431")
      ->envname("ZIRH_MAX_HEADERS")
      ->check(CLI::Range(8, 1000))
      ->capture_default_str();
  // Fractions are allowed, and LimitsOf turns them into whole milliseconds: 2.5 becomes 2500.
  app.add_option("--request-timeout", config.requestTimeoutSeconds,
                 "Seconds within which a request's headers and body must all arrive; slower ones are dropped")
      ->envname("ZIRH_REQUEST_TIMEOUT")
      ->check(CLI::Range(0.1, 600.0))
      ->capture_default_str();
  app.add_option("--max-connections", config.maxConnections, "Open HTTP connections in all; more are refused with 503")
      ->envname("ZIRH_MAX_CONNECTIONS")
      ->check(CLI::Range(1, 1'000'000))
      ->capture_default_str();
  app.add_option("--max-connections-per-address", config.maxConnectionsPerAddress,
                 "Open HTTP connections from one client address (an IPv6 /64); more are refused with 429")
      ->envname("ZIRH_MAX_CONNECTIONS_PER_ADDRESS")
      ->check(CLI::Range(1, 1'000'000))
      ->capture_default_str();
  app.add_option("--http-io-threads", config.httpIoThreads, "Threads reading and writing every HTTP connection")
      ->envname("ZIRH_HTTP_IO_THREADS")
      ->check(CLI::Range(1, 64))
      ->capture_default_str();
  // Also sets how many requests may wait, as LimitsOf allows 32 per thread: 1024 threads mean a
  // queue of 32,768.
  app.add_option("--http-threads", config.httpThreads, "Threads running request handlers (store reads and writes)")
      ->envname("ZIRH_HTTP_THREADS")
      ->check(CLI::Range(1, 1024))
      ->capture_default_str();
  app.add_option("--hash-concurrency", config.hashConcurrency,
                 "Password hashes computed at once, --hash-memory each (0: one per usable core, within a quarter of the memory)")
      ->envname("ZIRH_HASH_CONCURRENCY")
      ->check(CLI::Range(0, 64))
      ->capture_default_str();
  // The default is the least cost OWASP's password storage guidance accepts for argon2id, so 32
  // players signing in at once on two cores wait well under a second; libsodium's interactive
  // cost (64 MiB, 2 passes) is 3.4 times as hard to guess against and as slow to sign in.
  app.add_option("--hash-memory", config.hashCost.memoryMiB,
                 "MiB of memory one argon2id password hash fills (64 with --hash-passes 2 is libsodium's interactive cost); "
                 "a sign-in rehashes a password stored at another cost")
      ->envname("ZIRH_HASH_MEMORY")
      ->check(CLI::Range(std::size_t{7}, std::size_t{4096}))
      ->capture_default_str();
  app.add_option("--hash-passes", config.hashCost.passes, "Passes of one argon2id password hash over its memory")
      ->envname("ZIRH_HASH_PASSES")
      ->check(CLI::Range(std::uint64_t{1}, std::uint64_t{64}))
      ->capture_default_str();
  app.add_option("--keep-alive-requests", config.keepAliveRequests, "Requests served on one connection before it closes")
      ->envname("ZIRH_KEEP_ALIVE_REQUESTS")
      ->check(CLI::Range(1, 100000))
      ->capture_default_str();
  app.add_option("--keep-alive-seconds", config.keepAliveSeconds, "Seconds an idle connection stays open")
      ->envname("ZIRH_KEEP_ALIVE_SECONDS")
      ->check(CLI::Range(1, 3600))
      ->capture_default_str();
  app.add_option("--sign-ups-per-hour", config.signUpsPerHour,
                 "Accounts one client address may create per hour (all of them at once from a fresh address)")
      ->envname("ZIRH_SIGN_UPS_PER_HOUR")
      ->check(CLI::Range(1, 1'000'000))
      ->capture_default_str();
  // Kept outside config.store, so Start copies it into the store's own settings before opening the
  // store.
  app.add_option("--record-quota", config.recordQuotaBytes,
                 "Largest size of one player record (users/<uid>) in bytes; writes past it get 413 quota-exceeded")
      ->envname("ZIRH_RECORD_QUOTA")
      ->check(CLI::Range(std::int64_t{1024}, std::int64_t{64} << 20))
      ->capture_default_str();
}

}  // namespace zirh::server
