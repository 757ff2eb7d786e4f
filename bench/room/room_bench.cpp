// Room server benchmark: relay rate and p99 latency beside a bare ENet relay, then clients per process and memory.
#include <enet/enet.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <thread>

#include "bare_relay.h"
#include "load_generator.h"
#include "room/room_server.h"

namespace {

using namespace zirh;

// Global because a signal handler cannot capture anything; the handler sets it and the server's
// Run takes it as its stop flag.
std::atomic<bool> gChildStop{false};

// Resident memory from Linux's /proc, or -1 if the process or the field is not there. For "VmRSS:
// 5120 kB", stol skips the spaces after the six-character label and stops at the unit, giving
// 5120.
long RssKb(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(f, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

// Gives a port from 30000 to 59999. The process id separates benches running side by side, and the
// salt separates the runs of one bench: pid 1000 with salt 1 gives 30000 + 13101 = 43101.
uint16_t PickPort(int salt) { return static_cast<uint16_t>(30000 + (getpid() * 13 + salt * 101) % 30000); }

void Print(const char* name, const bench::LoadResult& r) {
  std::printf("  %-12s clients ready %5d  sent %8llu  delivered/s %9.0f  p50 %7.0f us  p99 %7.0f us  (setup %.1f s)\n", name,
              r.ready, static_cast<unsigned long long>(r.sent), r.DeliveredPerSecond(), r.p50Us, r.p99Us, r.setupSeconds);
}

// Rate and latencies each the median of the runs (an error in any run is kept).
bench::LoadResult Median(std::vector<bench::LoadResult> runs) {
  // Sorts a copy of one figure from each run and takes the middle; an even count gives the upper
  // of the two, so four runs give the third smallest. There must be at least one run.
  auto mid = [&](auto key) {
    std::vector<double> v;
    for (const auto& r : runs) v.push_back(key(r));
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  // Fields not replaced below, such as ready and setupSeconds, stay those of the first run.
  bench::LoadResult out = runs.front();
  // One second makes DeliveredPerSecond return the median rate itself: rates of 90, 100 and 120
  // store 100 delivered over 1 s.
  out.seconds = 1;
  out.delivered = static_cast<uint64_t>(mid([](const bench::LoadResult& r) { return r.DeliveredPerSecond(); }));
  out.sent = static_cast<uint64_t>(mid([](const bench::LoadResult& r) { return double(r.sent); }));
  out.p50Us = mid([](const bench::LoadResult& r) { return r.p50Us; });
  out.p99Us = mid([](const bench::LoadResult& r) { return r.p99Us; });
  for (const auto& r : runs)
    if (!r.error.empty()) out.error = r.error;
  return out;
}

// Set by the command line and read by RelayRun; the capacity steps keep LoadConfig's own default
// rates.
int gSyncHz = 20, gRpcHz = 5;

// Runs one server on a thread of this process and the load on the calling thread. The server
// thread refers to locals here, so it must be joined before the function returns.
bench::LoadResult RelayRun(bool room, int clients, double seconds, int salt) {
  bench::LoadConfig load;
  load.syncHz = gSyncHz;
  load.rpcHz = gRpcHz;
  load.port = PickPort(salt);
  load.clients = clients;
  load.roomProtocol = room;
  load.seconds = seconds;
  std::atomic<bool> stop{false}, started{false};
  std::string error;
  std::thread serverThread;
  std::unique_ptr<server::RoomServer> roomServer;
  if (room) {
    server::RoomServerConfig cfg;
    cfg.host = "127.0.0.1";
    cfg.port = load.port;
    cfg.maxPlayers = clients + 16;
    cfg.maxPeersPerAddress = 0;  // every simulated client comes from 127.0.0.1
    cfg.logEvents = false;
    roomServer = std::make_unique<server::RoomServer>(cfg);
    // Start runs before the thread is made, so a failure can return with nothing to join.
    if (!roomServer->Start(error)) {
      bench::LoadResult r;
      r.error = error;
      return r;
    }
    serverThread = std::thread([&] { roomServer->Run(stop); });
  } else {
    // The bare relay binds inside its thread, so the loop below waits for started. The relay
    // writes error before it sets that flag, which makes error readable after the wait.
    serverThread = std::thread([&] { bench::RunBareRelay(load.port, clients + 16, stop, started, error); });
    while (!started) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // If the relay could not bind, no load is run, but the stop and join below still happen.
  bench::LoadResult r = error.empty() ? bench::RunLoad(load) : bench::LoadResult{};
  if (!error.empty()) r.error = error;
  stop = true;
  serverThread.join();
  return r;
}

// Capacity: the room server alone in a child process, so its memory is its own.
struct CapacityStep {
  int clients;
  bench::LoadResult load;
  long rssKb;
};

// The child: a fresh room server process (exec'd, so that none of the bench's own heap is in
// its memory). It writes its memory before the server starts, then "1" once listening.
int ServeChild(uint16_t port, int maxPlayers, int fd) {
  // Turns the parent's SIGTERM into a normal return from Run instead of killing the process.
  signal(SIGTERM, [](int) { gChildStop = true; });
  // Read before the server object exists, so the parent can subtract the process's own base
  // memory.
  const long before = RssKb(getpid());
  server::RoomServerConfig cfg;
  cfg.host = "127.0.0.1";
  cfg.port = port;
  cfg.maxPlayers = maxPlayers;
  cfg.maxPeersPerAddress = 0;  // every simulated client comes from 127.0.0.1
  cfg.logEvents = false;
  server::RoomServer srv(cfg);
  std::string error;
  const char ok = srv.Start(error) ? 1 : 0;
  (void)!write(fd, &before, sizeof before);
  (void)!write(fd, &ok, 1);
  // The parent expects exactly these two values in this order, as raw bytes; both ends run the
  // same executable, so sizes and layout agree.
  close(fd);
  if (!ok) {
    std::fprintf(stderr, "room_bench child: %s\n", error.c_str());
    return 1;
  }
  srv.Run(gChildStop);
  return 0;
}

// Measures one client count against a server in a child process. It returns false when the child
// does not report that it is listening; idleRssKb is filled from the pipe and step only after a
// good start.
bool CapacityRun(int clients, long& idleRssKb, CapacityStep& step, int salt) {
  const uint16_t port = PickPort(salt);
  int ready[2];
  if (pipe(ready) != 0) return false;
  const pid_t child = fork();
  if (child == 0) {
    close(ready[0]);
    const std::string portArg = std::to_string(port), maxArg = std::to_string(clients), fdArg = std::to_string(ready[1]);
    // Runs this same executable again; main sees --serve-port and goes to ServeChild. The pipe's
    // write end stays open across exec, so passing its number is enough.
    execl("/proc/self/exe", "room_bench", "--serve-port", portArg.c_str(), "--serve-max", maxArg.c_str(), "--serve-fd",
          fdArg.c_str(), static_cast<char*>(nullptr));
    // Reached only if exec fails. _exit skips the exit handlers and the stdio buffers copied from
    // the parent, which would otherwise be flushed twice.
    _exit(127);
  }
  // The parent must drop its own write end, or the reads below would wait forever if the child
  // died without writing.
  close(ready[1]);
  char ok = 0;
  const bool got = read(ready[0], &idleRssKb, sizeof idleRssKb) == sizeof idleRssKb && read(ready[0], &ok, 1) == 1;
  close(ready[0]);
  if (got && ok) {
    bench::LoadConfig load;
    load.port = port;
    load.clients = clients;
    load.seconds = 2.0;
    step.clients = clients;
    step.load = bench::RunLoad(load);
    step.rssKb = RssKb(child);  // measured after the load, every peer still in the server's tables
  }
  // Done after a failed start as well, and waitpid then reaps the child so that no zombie remains
  // between steps.
  kill(child, SIGTERM);
  int status = 0;
  waitpid(child, &status, 0);
  return got && ok;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"room_bench: the room server beside a bare ENet relay on loopback, and its clients per process"};
  int relayClients = 400;
  double seconds = 2.0;
  std::vector<int> steps = {500, 1000, 2000};
  app.add_option("--clients", relayClients, "clients (rooms of 4) for the relay comparison")->capture_default_str();
  app.add_option("--seconds", seconds, "measured seconds per relay run")->capture_default_str();
  // The range also keeps RunLoad's division valid: its send period is 1,000,000 / Hz, so from 1 Hz
  // to 1000 Hz it runs from 1,000,000 down to 1000 us.
  app.add_option("--sync-hz", gSyncHz, "transform updates per client per second (relay runs)")->check(CLI::Range(1, 1000))->capture_default_str();
  app.add_option("--rpc-hz", gRpcHz, "remote calls per client per second (relay runs)")->check(CLI::Range(1, 1000))->capture_default_str();
  int rounds = 3;
  // At least one round is needed, since Median reads the first run.
  app.add_option("--rounds", rounds, "relay rounds per server; figures are medians")->check(CLI::Range(1, 20))->capture_default_str();
  app.add_option("--capacity", steps, "client counts for the capacity steps")->capture_default_str();
  int servePort = 0, serveMax = 0, serveFd = -1;
  // The empty group hides the option from the help text; its presence, not its value, selects the
  // child's role.
  auto* serve = app.add_option("--serve-port", servePort, "internal: run only the room server (capacity child)")->group("");
  app.add_option("--serve-max", serveMax, "internal")->group("");
  app.add_option("--serve-fd", serveFd, "internal")->group("");
  CLI11_PARSE(app, argc, argv);
  // The child leaves here, before it could print the report's lines or start a benchmark of its
  // own.
  if (serve->count() > 0) return ServeChild(static_cast<uint16_t>(servePort), serveMax, serveFd);
  if (enet_initialize() != 0) {
    std::fprintf(stderr, "room_bench: ENet could not be initialised\n");
    return 1;
  }

  std::printf("room_bench: %d clients in rooms of 4, each %d transform updates + %d remote calls per second\n", relayClients,
              gSyncHz, gRpcHz);
  // Alternating rounds after a short warm-up pair; each figure is the median over the rounds,
  // since one run's p99 on a busy machine is mostly the scheduler's.
  RelayRun(false, relayClients, 0.5, 1);
  // The results of the warm-up pair are dropped.
  RelayRun(true, relayClients, 0.5, 2);
  std::vector<bench::LoadResult> bares, rooms;
  for (int round = 0; round < rounds; ++round) {
    // Each run gets its own salt and so its own port: round 0 uses 3 and 4, round 1 uses 5 and 6.
    bares.push_back(RelayRun(false, relayClients, seconds, 3 + 2 * round));
    rooms.push_back(RelayRun(true, relayClients, seconds, 4 + 2 * round));
  }
  const bench::LoadResult bare = Median(bares), room = Median(rooms);
  if (!bare.error.empty() || !room.error.empty()) {
    std::fprintf(stderr, "room_bench: %s%s\n", bare.error.c_str(), room.error.c_str());
    return 1;
  }
  Print("bare relay", bare);
  Print("room server", room);
  // A bare relay that delivered nothing gives a ratio of 0 instead of a division by zero.
  const double rateRatio = bare.DeliveredPerSecond() > 0 ? room.DeliveredPerSecond() / bare.DeliveredPerSecond() : 0;
  std::printf("  rate ratio room/bare %.3f (aim >= 0.9)   added p99 %.0f us (aim < 1000)\n", rateRatio, room.p99Us - bare.p99Us);

  std::printf("capacity: the room server in its own process, every client in a room of 4 under the same load\n");
  int largest = 0;
  // The counts should be given in rising order, because the loop stops at the first that is not
  // held and reports the last one before it.
  for (size_t i = 0; i < steps.size(); ++i) {
    long idleKb = 0;
    CapacityStep step{};
    if (!CapacityRun(steps[i], idleKb, step, 10 + static_cast<int>(i))) {
      std::fprintf(stderr, "room_bench: capacity server did not start\n");
      return 1;
    }
    // Each message should reach the other three in its room. 500 clients sending 25 a second for 2
    // s send 25,000, so 75,000 copies are offered and at least 71,250 must arrive.
    const double offered = static_cast<double>(step.load.sent) * 3;
    const double share = offered > 0 ? step.load.delivered / offered : 0;
    // Every client must have become ready as well, since a high share among fewer clients would
    // not show that this count is carried.
    const bool held = step.load.ready == steps[i] && share >= 0.95;
    std::printf("  %5d clients: ready %5d  delivered %.3f of offered  p99 %7.0f us  server RSS %ld KiB (before start %ld)  %.1f KiB/client  %s\n",
                steps[i], step.load.ready, share, step.load.p99Us, step.rssKb, idleKb,
                steps[i] > 0 ? double(step.rssKb - idleKb) / steps[i] : 0.0, held ? "held" : "NOT held");
    if (!held) break;
    largest = steps[i];
  }
  std::printf("  largest held: %d clients (aim 2000)\n", largest);
  enet_deinitialize();
  return 0;
}
