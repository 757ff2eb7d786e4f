// Backend benchmark. Adds per second over HTTP from 32 and 256 clients to one value, beside the
// same number of UPDATEs straight into SQLite in one process; 32 sign-ins at once; the ordered query over 100 000 users and
// the top 100 of it, beside the same queries in the sqlite3 shell; limited reads from the low end
// and past the children holding the value, beside the top 100. Prints ratios and the server's
// peak memory.
#include <CLI/CLI.hpp>
#include <httplib.h>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <thread>

#include <nlohmann/json.hpp>

#include "backend/store.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using nlohmann::json;

// A free loopback port of the given socket type, picked by the kernel.
int FreePort(int type) {
  int fd = ::socket(AF_INET, type, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  ::close(fd);
  return ntohs(addr.sin_port);
}

double Seconds(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Cores the server runs on (the first ones this process may use); 0: all of them.
int serverCores = 0;

struct Server {
  pid_t pid = 0;
  int port = 0;

  bool Start(const std::string& binary, const std::string& dataDir, int httpPort, int roomPort, std::vector<std::string> extra = {}) {
    port = httpPort;
    std::vector<std::string> args{binary, "--data-dir", dataDir, "--http-port", std::to_string(httpPort), "--room-host", "127.0.0.1",
                                  "--room-port", std::to_string(roomPort)};
    args.insert(args.end(), extra.begin(), extra.end());
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // The server inherits the cores this process may run on at the spawn: narrow them for it alone.
    cpu_set_t mine;
    sched_getaffinity(0, sizeof mine, &mine);
    if (serverCores > 0) {
      cpu_set_t narrow;
      CPU_ZERO(&narrow);
      for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < serverCores; ++cpu) {
        if (CPU_ISSET(cpu, &mine)) CPU_SET(cpu, &narrow), ++taken;
      }
      sched_setaffinity(0, sizeof narrow, &narrow);
    }
    int spawned = posix_spawn(&pid, binary.c_str(), nullptr, nullptr, argv.data(), environ);
    sched_setaffinity(0, sizeof mine, &mine);
    if (spawned != 0) return false;
    for (int i = 0; i < 400; ++i) {
      httplib::Client client("127.0.0.1", port);
      if (auto res = client.Get("/healthz"); res && res->status == 200) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return false;
  }
  // Peak resident memory of the server so far, in MiB.
  double PeakMiB() const {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
      if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    }
    return 0;
  }
  void Stop() {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    pid = 0;
  }
  ~Server() { Stop(); }
};

// A fresh account on the server at `port` (each call its own e-mail, so one data directory can serve twice).
std::pair<std::string, std::string> SignUp(int port) {
  static int accounts = 0;
  std::string email = "bench" + std::to_string(++accounts) + "@example.com";
  httplib::Client client("127.0.0.1", port);
  auto res = client.Post("/v1/accounts", json{{"email", email}, {"password", "bench-password"}}.dump(), "application/json");
  if (!res || res->status != 201) return {};
  json body = json::parse(res->body);
  return {body["uid"], body["token"]};
}

void Exec(sqlite3* db, const char* sql) {
  char* error = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
    std::fprintf(stderr, "sqlite: %s\n", error ? error : "?");
    std::exit(1);
  }
}

// The same number of single-row UPDATE transactions, in WAL with synchronous FULL like the server.
double BareUpdatesPerSecond(const std::filesystem::path& file, int total) {
  sqlite3* db = nullptr;
  sqlite3_open(file.c_str(), &db);
  Exec(db, "PRAGMA journal_mode = WAL");
  Exec(db, "PRAGMA synchronous = FULL");
  Exec(db, "CREATE TABLE node (path TEXT PRIMARY KEY, kind INTEGER NOT NULL, num INTEGER, txt TEXT) WITHOUT ROWID");
  Exec(db, "INSERT INTO node VALUES ('users/u/kills', 1, 0, NULL)");
  sqlite3_stmt* update = nullptr;
  sqlite3_prepare_v2(db, "UPDATE node SET num = num + 1 WHERE path = 'users/u/kills'", -1, &update, nullptr);
  auto start = Clock::now();
  for (int i = 0; i < total; ++i) {
    sqlite3_step(update);
    sqlite3_reset(update);
  }
  double seconds = Seconds(start);
  sqlite3_finalize(update);
  sqlite3_close(db);
  return total / seconds;
}

// Adds from `clients` connections at once on one value, each acknowledged only once durable.
int AddsBench(const std::string& binary, const std::filesystem::path& dir, int clients, int addsPerClient, double bare,
              const std::string& postgresUrl = "") {
  Server server;
  // Every client comes from 127.0.0.1: let them all connect.
  std::vector<std::string> args{"--max-connections-per-address", std::to_string(clients + 8)};
  if (!postgresUrl.empty()) args.insert(args.end(), {"--store", "postgres", "--postgres-url", postgresUrl});
  if (!server.Start(binary, (dir / ("adds" + std::to_string(clients))).string(), FreePort(SOCK_STREAM), FreePort(SOCK_DGRAM), args)) {
    std::fprintf(stderr, "backend_bench: zirh-server did not start (%s)\n", binary.c_str());
    return 1;
  }
  auto [uid, token] = SignUp(server.port);
  std::string path = "/v1/db/users/" + uid + "/kills";
  std::atomic<int> failed{0};
  auto start = Clock::now();
  std::vector<std::thread> threads;
  for (int c = 0; c < clients; ++c) {
    threads.emplace_back([&] {
      httplib::Client client("127.0.0.1", server.port);
      client.set_keep_alive(true);
      client.set_tcp_nodelay(true);
      httplib::Headers headers{{"Authorization", "Bearer " + token}};
      for (int i = 0; i < addsPerClient; ++i) {
        auto res = client.Post((path + ":add").c_str(), headers, "{\"amount\":1}", "application/json");
        if (!res || res->status != 200) failed += 1;
      }
    });
  }
  for (auto& t : threads) t.join();
  double seconds = Seconds(start);
  int total = clients * addsPerClient;
  httplib::Client reader("127.0.0.1", server.port);
  auto value = reader.Get(path.c_str(), httplib::Headers{{"Authorization", "Bearer " + token}});
  int stored = value ? std::atoi(value->body.c_str()) : -1;
  double peak = server.PeakMiB();
  server.Stop();

  double http = total / seconds;
  std::printf("adds%s: %3d clients x %d adds over HTTP: %.0f/s; bare SQLite UPDATEs: %.0f/s; ratio %.2f (aim >= 1.0)\n",
              postgresUrl.empty() ? "" : " (postgres)", clients, addsPerClient, http, bare, http / bare);
  std::printf("adds: stored %d of %d acknowledged (%d failed requests)%s; server peak memory %.1f MiB\n", stored, total - failed.load(),
              failed.load(), stored == total - failed ? ", nothing lost" : ", LOST UPDATES", peak);
  return stored == total - failed && failed == 0 ? 0 : 1;
}

// Sign-in latencies of `clients` players at once, `rounds` times, each to an account of their own.
struct SignIns {
  double p50 = 0, p99 = 0, peakMiB = 0;
  int failed = 0;
};

// The accounts are made by a server at the `madeAt` hash cost, then signed in to by one at
// `signInAt` (a first sign-in rehashes a password stored at another cost). The server sizes its
// hashing to the cores it may run on (run under taskset to try a small machine).
std::optional<SignIns> SignInRun(const std::string& binary, const std::filesystem::path& dataDir, int clients, int rounds, int hashes,
                                 const std::vector<std::string>& madeAt, const std::vector<std::string>& signInAt) {
  std::vector<std::string> common{"--sign-ups-per-hour", "100000", "--max-connections-per-address", std::to_string(clients + 8),
                                  "--hash-concurrency", std::to_string(hashes)};
  auto with = [&](const std::vector<std::string>& cost) {
    std::vector<std::string> args = common;
    args.insert(args.end(), cost.begin(), cost.end());
    return args;
  };
  auto email = [](int c) { return "pilot" + std::to_string(c) + "@example.com"; };
  {
    Server maker;
    if (!maker.Start(binary, dataDir.string(), FreePort(SOCK_STREAM), FreePort(SOCK_DGRAM), with(madeAt))) return std::nullopt;
    for (int c = 0; c < clients; ++c) {
      httplib::Client client("127.0.0.1", maker.port);
      auto res = client.Post("/v1/accounts", json{{"email", email(c)}, {"password", "bench-password"}}.dump(), "application/json");
      if (!res || res->status != 201) return std::nullopt;
    }
  }
  Server server;
  if (!server.Start(binary, dataDir.string(), FreePort(SOCK_STREAM), FreePort(SOCK_DGRAM), with(signInAt))) return std::nullopt;
  std::vector<double> latencies;
  std::mutex latenciesMutex;
  std::atomic<int> failed{0};
  for (int round = 0; round < rounds; ++round) {
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int c = 0; c < clients; ++c) {
      threads.emplace_back([&, c] {
        httplib::Client client("127.0.0.1", server.port);
        client.set_read_timeout(60);
        std::string body = json{{"email", email(c)}, {"password", "bench-password"}}.dump();
        ready += 1;
        while (ready < clients) std::this_thread::yield();
        auto start = Clock::now();
        auto res = client.Post("/v1/sessions", body, "application/json");
        double seconds = Seconds(start);
        if (!res || res->status != 200) failed += 1;
        std::lock_guard lock(latenciesMutex);
        latencies.push_back(seconds);
      });
    }
    for (auto& t : threads) t.join();
  }
  SignIns result;
  result.peakMiB = server.PeakMiB();
  result.failed = failed.load();
  std::sort(latencies.begin(), latencies.end());
  auto at = [&](double q) { return latencies[std::min(latencies.size() - 1, static_cast<std::size_t>(q * latencies.size()))]; };
  result.p50 = at(0.5);
  result.p99 = at(0.99);
  return result;
}

// Sign-ins at the server's default hash cost beside the same at libsodium's interactive cost (the
// default before), and accounts from before signing in for the first time (rehashed as they do).
int SignInBench(const std::string& binary, const std::filesystem::path& dir, int clients, int rounds, int hashes) {
  const std::vector<std::string> interactive{"--hash-memory", "64", "--hash-passes", "2"}, current{};
  struct Run {
    const char* name;
    const std::vector<std::string>& madeAt;
    const std::vector<std::string>& signInAt;
    int rounds;
  } runs[] = {
      {"64 MiB x 2 (before)", interactive, interactive, rounds},
      {"default cost", current, current, rounds},
      {"made at 64 MiB, first sign-in rehashes", interactive, current, 1},
  };
  cpu_set_t cores;
  sched_getaffinity(0, sizeof cores, &cores);
  std::printf("sign-ins: %d at once, the server on %d cores, %s hashes at once\n", clients,
              serverCores > 0 ? std::min(serverCores, CPU_COUNT(&cores)) : CPU_COUNT(&cores),
              hashes ? std::to_string(hashes).c_str() : "default");
  double baseline = 0;
  int rc = 0;
  for (const Run& run : runs) {
    std::filesystem::path dataDir = dir / ("sign-in-" + std::to_string(&run - runs));
    std::optional<SignIns> result = SignInRun(binary, dataDir, clients, run.rounds, hashes, run.madeAt, run.signInAt);
    if (!result) {
      std::fprintf(stderr, "backend_bench: the sign-in run \"%s\" could not start its server or make its accounts\n", run.name);
      return 1;
    }
    if (baseline == 0) baseline = result->p99;
    std::printf("sign-ins: %-40s x %d rounds: p50 %4.0f ms, p99 %4.0f ms, ratio %.2f to before (aim p99 < 1000 ms on 2 cores); "
                "%d failed; server peak memory %.1f MiB\n",
                run.name, run.rounds, result->p50 * 1e3, result->p99 * 1e3, result->p99 / baseline, result->failed, result->peakMiB);
    rc |= result->failed == 0 ? 0 : 1;
  }
  return rc;
}

// 100 000 player records as the game writes them: 16 leaves each, and a clan for one in a thousand.
void Populate(const std::filesystem::path& dataDir, int users) {
  std::filesystem::create_directories(dataDir);
  zirh::server::StoreConfig config;
  config.sqlitePath = (dataDir / "zirh.sqlite3").string();
  config.sqliteSynchronous = "normal";
  std::string error;
  auto store = zirh::server::Store::Open(config, error);
  std::mt19937 rng(7);
  auto P = [&](const std::string& text) { return *zirh::server::TreePath::Parse(text, error); };
  std::vector<std::pair<zirh::server::TreePath, zirh::server::TreeWrite>> batch;
  for (int u = 0; u < users; ++u) {
    std::string record = "users/u" + std::to_string(u) + "/";
    batch.emplace_back(P(record + "username"), "Oyuncu" + std::to_string(u));
    for (const char* key : {"kills", "deaths", "score", "xp"}) batch.emplace_back(P(record + key), static_cast<std::int32_t>(rng() % 5000));
    batch.emplace_back(P(record + "money"), 500);
    for (const char* tank : {"blue", "green", "red", "white", "op", "dshooter", "ally"}) batch.emplace_back(P(record + "tanks/" + tank), rng() % 2 == 0);
    for (const char* bullet : {"ally", "missile", "penetrator"}) batch.emplace_back(P(record + "bullets/" + bullet), false);
    if (u % 1000 == 0) batch.emplace_back(P(record + "clan"), "Klan" + std::to_string(rng() % 10));  // few have one
    if (batch.size() >= 16000 || u == users - 1) {
      store->Update(batch);
      batch.clear();
    }
  }
}

double BestOf(int runs, const std::function<double()>& once) {
  double best = 1e9;
  for (int i = 0; i < runs; ++i) best = std::min(best, once());
  return best;
}

// The best of `runs` runs of `sql` in the sqlite3 shell on the server's file in `dataDir`, whole process included.
double ShellSeconds(const std::string& shell, const std::filesystem::path& dataDir, const std::string& sql, int runs) {
  std::string command = shell + " '" + (dataDir / "zirh.sqlite3").string() + "' \"" + sql + "\" > /dev/null";
  return BestOf(runs, [&] {
    auto start = Clock::now();
    if (std::system(command.c_str()) != 0) std::fprintf(stderr, "backend_bench: %s failed\n", shell.c_str());
    return Seconds(start);
  });
}

// The best time the shell itself reports (.timer) for `sql` over `runs` runs in one process:
// the query alone, without starting the shell and opening the file.
double ShellQuerySeconds(const std::string& shell, const std::filesystem::path& dataDir, const std::string& sql, int runs) {
  std::string script = ".timer on\n.output /dev/null\n";
  for (int i = 0; i < runs; ++i) script += sql + "\n";
  std::filesystem::path file = dataDir / "bench-query.sql";
  std::ofstream(file) << script;
  std::string command = shell + " '" + (dataDir / "zirh.sqlite3").string() + "' < '" + file.string() + "'";
  double best = 1e9;
  if (FILE* out = popen(command.c_str(), "r")) {
    char line[512];
    double seconds = 0;
    while (std::fgets(line, sizeof line, out)) {
      if (std::sscanf(line, "Run Time: real %lf", &seconds) == 1) best = std::min(best, seconds);
    }
    pclose(out);
  }
  return best;
}

// The best of `runs` runs of `sql` through the SQLite library in this process, on the server's file.
double LibrarySeconds(const std::filesystem::path& dataDir, const std::string& sql, int runs) {
  sqlite3* db = nullptr;
  sqlite3_open_v2((dataDir / "zirh.sqlite3").c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr);
  double seconds = BestOf(runs, [&] {
    auto start = Clock::now();
    while (sqlite3_step(stmt) == SQLITE_ROW) {
    }
    sqlite3_reset(stmt);
    return Seconds(start);
  });
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  return seconds;
}

int OrderedBench(const std::string& binary, const std::string& shell, const std::filesystem::path& dir, int users) {
  std::filesystem::path dataDir = dir / "ordered";
  auto populateStart = Clock::now();
  Populate(dataDir, users);
  std::printf("ordered: %d records written in %.1f s\n", users, Seconds(populateStart));

  Server server;
  if (!server.Start(binary, dataDir.string(), FreePort(SOCK_STREAM), FreePort(SOCK_DGRAM))) return 1;
  auto [uid, token] = SignUp(server.port);
  std::size_t rows = 0;
  double viaServer = BestOf(3, [&, token = token] {
    httplib::Client client("127.0.0.1", server.port);
    client.set_read_timeout(300);
    auto start = Clock::now();
    auto res = client.Get("/v1/db/users?orderBy=kills", httplib::Headers{{"Authorization", "Bearer " + token}});
    double seconds = Seconds(start);
    rows = res ? json::parse(res->body).size() : 0;
    return seconds;
  });
  double peak = server.PeakMiB();
  server.Stop();

  // The same answer from the shell: each record's leaves, records ascending by kills, ties by key.
  std::string sql =
      "SELECT n.path, n.kind, n.num, n.txt FROM node k JOIN node n ON n.path >= substr(k.path, 1, length(k.path) - 5) "
      "AND n.path < substr(k.path, 1, length(k.path) - 6) || '0' WHERE k.path GLOB 'users/*/kills' "
      "ORDER BY k.num, k.path, n.path;";
  double viaShell = ShellSeconds(shell, dataDir, sql, 3);
  std::printf("ordered: GET /v1/db/users?orderBy=kills (%zu records) %.3f s; sqlite3 shell %.3f s; ratio %.2f (aim <= 2)\n", rows,
              viaServer, viaShell, viaServer / viaShell);
  std::printf("ordered: server peak memory %.1f MiB\n", peak);
  return rows == static_cast<std::size_t>(users) ? 0 : 1;
}

// The global scoreboard: the top 100 by kills with their records, from a server on `users`
// records, beside the same query (on the server's own sort index) in the sqlite3 shell.
int TopBench(const std::string& binary, const std::string& shell, const std::filesystem::path& dataDir, int users) {
  if (!std::filesystem::exists(dataDir)) Populate(dataDir, users);
  Server server;
  if (!server.Start(binary, dataDir.string(), FreePort(SOCK_STREAM), FreePort(SOCK_DGRAM))) return 1;
  auto [uid, token] = SignUp(server.port);
  double idle = server.PeakMiB();
  json board;
  double viaServer = BestOf(20, [&, token = token] {
    httplib::Client client("127.0.0.1", server.port);
    auto start = Clock::now();
    auto res = client.Get("/v1/db/users?orderBy=kills&limitToLast=100", httplib::Headers{{"Authorization", "Bearer " + token}});
    double seconds = Seconds(start);
    board = res ? json::parse(res->body, nullptr, false) : json();
    return seconds;
  });
  double peak = server.PeakMiB();
  server.Stop();

  const char* tail = "replace(path, rtrim(path, replace(path, '/', '')), '')";
  const char* slashes = "(length(path) - length(replace(path, '/', '')))";
  const char* tie = "replace(path, '/', char(1))";
  std::string sql = std::string("WITH top AS (SELECT path, num FROM node INDEXED BY node_sort WHERE ") + tail + " = 'kills' AND " + slashes +
                    " = 2 AND path >= 'users/' AND path < 'users0' ORDER BY (CASE kind WHEN 2 THEN 1 WHEN 1 THEN 2 ELSE 3 END) DESC, "
                    "num DESC, txt DESC, " + tie + " DESC LIMIT 100) "
                    "SELECT n.path, n.kind, n.num, n.txt FROM top JOIN node n ON n.path >= substr(top.path, 1, length(top.path) - 5) "
                    "AND n.path < substr(top.path, 1, length(top.path) - 6) || '0' ORDER BY top.num, top.path, n.path;";
  double viaShell = ShellSeconds(shell, dataDir, sql, 20);
  double shellQuery = ShellQuerySeconds(shell, dataDir, sql, 20);
  double library = LibrarySeconds(dataDir, sql, 20);
  bool sound = board.is_array() && board.size() == 100;
  for (std::size_t i = 1; sound && i < board.size(); ++i) sound = board[i - 1][1]["kills"] <= board[i][1]["kills"];
  std::printf("top 100: %6d records: server %.2f ms over HTTP; sqlite3 shell %.2f ms as a process, ratio %.2f (aim <= 1.5, "
              "<= 50 ms); the shell's own timer %.2f ms (to the ms), ratio %.2f; the query through the library here %.2f ms, ratio %.2f; "
              "server peak memory %.1f MiB (%.1f before the queries)%s\n",
              users, viaServer * 1e3, viaShell * 1e3, viaServer / viaShell, shellQuery * 1e3, viaServer / shellQuery, library * 1e3,
              viaServer / library, peak, idle,
              sound ? "" : "; WRONG ANSWER");
  return sound ? 0 : 1;
}

// Limited ordered reads that the top of the order alone does not answer: from the low end, where
// children without the value come first, and past the children that hold it. Each beside the top
// 100 by kills (the scoreboard, read from the index) and checked against the whole order cut.
int LimitsBench(const std::string& binary, const std::filesystem::path& dataDir, int users) {
  Server server;
  if (!server.Start(binary, dataDir.string(), FreePort(SOCK_STREAM), FreePort(SOCK_DGRAM))) return 1;
  auto [uid, token] = SignUp(server.port);
  httplib::Headers auth{{"Authorization", "Bearer " + token}};
  auto get = [&](const std::string& query) {
    httplib::Client client("127.0.0.1", server.port);
    client.set_read_timeout(300);
    auto res = client.Get(("/v1/db/users?" + query).c_str(), auth);
    return res && res->status == 200 ? json::parse(res->body, nullptr, false) : json();
  };
  struct Case {
    const char* orderBy;
    bool first;
    int count;
    const char* what;
  } cases[] = {
      {"kills", false, 100, "top 100 (the baseline)"},
      {"kills", true, 100, "bottom 100, every child holds the value"},
      {"clan", true, 100, "first 100, most children lack the value"},
      {"clan", false, 200, "last 200, past the 100 that hold the value"},
  };
  std::map<std::string, json> whole;
  std::map<std::string, double> wholeSeconds;
  double baseline = 0;
  int rc = 0;
  for (const Case& c : cases) {
    std::string query = std::string("orderBy=") + c.orderBy + (c.first ? "&limitToFirst=" : "&limitToLast=") + std::to_string(c.count);
    json answer;
    double seconds = BestOf(5, [&] {
      auto start = Clock::now();
      answer = get(query);
      return Seconds(start);
    });
    if (!whole.count(c.orderBy)) {
      auto start = Clock::now();
      whole[c.orderBy] = get(std::string("orderBy=") + c.orderBy);
      wholeSeconds[c.orderBy] = Seconds(start);
    }
    const json& all = whole[c.orderBy];
    auto n = static_cast<std::ptrdiff_t>(std::min<std::size_t>(c.count, all.size()));
    json expected = c.first ? json(std::vector<json>(all.begin(), all.begin() + n)) : json(std::vector<json>(all.end() - n, all.end()));
    bool sound = all.size() >= static_cast<std::size_t>(users) && answer == expected;
    if (baseline == 0) baseline = seconds;
    std::printf("limits: %6d records, orderBy=%s&%s=%d, %s: %.2f ms, ratio %.2f to the top 100; %.3f of reading every child "
                "(%.0f ms, the whole order)%s\n",
                users, c.orderBy, c.first ? "limitToFirst" : "limitToLast", c.count, c.what, seconds * 1e3, seconds / baseline,
                seconds / wholeSeconds[c.orderBy], wholeSeconds[c.orderBy] * 1e3, sound ? "" : "; WRONG ANSWER");
    rc |= sound ? 0 : 1;
  }
  return rc;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"backend_bench: zirh-server's adds and ordered query beside bare SQLite"};
  std::string binary = ZIRH_SERVER_PATH, shell = "sqlite3";
  int clients = 32, manyClients = 256, adds = 100, users = 100000, signIns = 32, hashes = 0;
  std::string postgresUrl;
  std::string dir = (std::filesystem::temp_directory_path() / "zirh-backend-bench").string();
  bool skipOrdered = false;
  app.add_option("--server", binary, "zirh-server to run")->capture_default_str();
  app.add_option("--sqlite3", shell, "sqlite3 shell for the baseline query")->capture_default_str();
  app.add_option("--clients", clients, "concurrent HTTP clients")->capture_default_str();
  app.add_option("--many-clients", manyClients, "concurrent HTTP clients of the second adds run (0: none)")->capture_default_str();
  app.add_option("--adds", adds, "adds per client")->capture_default_str();
  app.add_option("--postgres-url", postgresUrl, "also run the adds on this PostgreSQL database (its tables are kept)");
  app.add_option("--sign-ins", signIns, "players signing in at once (0: skip)")->capture_default_str();
  app.add_option("--server-cores", serverCores, "run the server on this many cores only, the clients on all (0: all)")
      ->capture_default_str();
  app.add_option("--hash-concurrency", hashes, "the server's --hash-concurrency for the sign-ins (0: its default)")->capture_default_str();
  app.add_option("--users", users, "records for the ordered query")->capture_default_str();
  app.add_option("--dir", dir, "scratch directory (emptied first)")->capture_default_str();
  app.add_flag("--skip-ordered", skipOrdered, "run only the adds part (a quick smoke run)");
  CLI11_PARSE(app, argc, argv);

  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  double bare = BareUpdatesPerSecond(std::filesystem::path(dir) / "bare.sqlite3", clients * adds);
  int rc = AddsBench(binary, dir, clients, adds, bare);
  if (manyClients > 0) rc |= AddsBench(binary, dir, manyClients, adds, bare);
  if (!postgresUrl.empty()) rc |= AddsBench(binary, dir, clients, adds, bare, postgresUrl);
  if (signIns > 0) rc |= SignInBench(binary, dir, signIns, 5, hashes);
  if (!skipOrdered) {
    // The whole order over `users` records, then the top 100 over a tenth of them and over all.
    rc |= OrderedBench(binary, shell, dir, users);
    rc |= TopBench(binary, shell, std::filesystem::path(dir) / "top-tenth", users / 10);
    rc |= TopBench(binary, shell, std::filesystem::path(dir) / "ordered", users);
    rc |= LimitsBench(binary, std::filesystem::path(dir) / "ordered", users);
  }
  std::filesystem::remove_all(dir);
  return rc;
}
