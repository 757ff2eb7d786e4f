// Kills the real zirh-server with SIGKILL during concurrent adds, restarts it, and checks that
// every acknowledged add survived and the store is sound.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <atomic>
#include <thread>

#include "server/backend/test_backend.h"

// Runs the server binary as a child process, so SIGKILL ends a real process with requests in
// flight. The test registers an account, lets eight threads add 1 to the same counter while
// tallying attempts and acknowledgements, kills the server and starts a second one with the same
// arguments and environment. The stored total must then lie between the two tallies. After a
// SIGTERM stop, a last run with --check-store examines the same store.
extern char** environ;

namespace zirh::server {
namespace {

using nlohmann::json;
using test::ApiClient;
using test::Engine;
using test::Reply;

// One zirh-server process on loopback ports of its own.
class ServerProcess {
 public:
  ServerProcess(std::vector<std::string> args, std::vector<std::string> env) : args_(std::move(args)), env_(std::move(env)) {}
  // Ends and reaps the child even when a failed ASSERT leaves the test early; once the child has
  // been waited for, this does nothing.
  ~ServerProcess() { Kill(SIGKILL); }

  bool Start() {
    std::vector<std::string> argv{std::string(ZIRH_BINARY_DIR) + "/server/zirh-server"};
    argv.insert(argv.end(), args_.begin(), args_.end());
    // These arrays hold pointers into argv and env_, so neither may change before posix_spawn
    // returns.
    std::vector<char*> cargv, cenv;
    for (auto& a : argv) cargv.push_back(a.data());
    cargv.push_back(nullptr);
    for (char** e = environ; *e; ++e) cenv.push_back(*e);
    for (auto& e : env_) cenv.push_back(e.data());
    cenv.push_back(nullptr);
    // Success means the child was launched, not that it is listening; callers wait with
    // WaitHealthy.
    if (posix_spawn(&pid_, cargv[0], nullptr, nullptr, cargv.data(), cenv.data()) != 0) return false;
    return true;
  }
  // Sends `signal` and waits: the exit status, or -1 when a signal ended it or it was not running.
  int Kill(int signal) {
    // The guard matters: kill with pid 0 would signal the test's own process group.
    if (pid_ > 0) ::kill(pid_, signal);
    return Wait();
  }
  int Wait() {
    if (pid_ <= 0) return -1;
    int status = 0;
    ::waitpid(pid_, &status, 0);
    // Cleared once reaped, since the system may give the number to another process.
    pid_ = 0;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  std::vector<std::string> args_;
  std::vector<std::string> env_;
  pid_t pid_ = 0;
};

bool WaitHealthy(int port) {
  // 200 tries with 50 ms pauses allow about 10 seconds, plus the time of the requests.
  for (int i = 0; i < 200; ++i) {
    if (ApiClient(port).Send("GET", "/healthz").status == 200) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

class DurabilityTest : public testing::TestWithParam<Engine> {};

TEST_P(DurabilityTest, AcknowledgedAddsSurviveSigkill) {
  test::TestStorage storage(GetParam());
  server::StoreConfig store = storage.Config();
  int port = test::FreePort(SOCK_STREAM);
  std::vector<std::string> args{"--data-dir", storage.Dir().Path().string(), "--http-port", std::to_string(port),
                                "--room-host", "127.0.0.1", "--room-port", std::to_string(test::FreePort(SOCK_DGRAM))};
  std::vector<std::string> env{"ZIRH_STORE=" + store.engine};
  if (GetParam() == Engine::Postgres) env.push_back("ZIRH_POSTGRES_URL=" + store.postgresUrl);

  auto server = std::make_unique<ServerProcess>(args, env);
  ASSERT_TRUE(server->Start());
  ASSERT_TRUE(WaitHealthy(port)) << "zirh-server did not come up on port " << port;
  ApiClient owner(port);
  Reply account = owner.Send("POST", "/v1/accounts", json{{"email", "ali@example.com"}, {"password", "correct-horse"}});
  ASSERT_EQ(account.status, 201);
  std::string token = account.body["token"], path = "/v1/db/users/" + account.body["uid"].get<std::string>() + "/kills";

  constexpr int kClients = 8, kMaxAdds = 20000;
  std::atomic<int> acknowledged{0}, attempted{0};
  std::vector<std::thread> clients;
  for (int c = 0; c < kClients; ++c) {
    // The threads use this function's locals by reference, so nothing may return before the joins
    // below.
    clients.emplace_back([&] {
      ApiClient client(port);
      client.SetToken(token);
      for (int i = 0; i < kMaxAdds; ++i) {
        // Counted before sending, while acknowledged is counted after the 200, so an add stored
        // just before its reply was lost still falls within the bounds. Each client stops at its
        // first failure, so the tallies end at most 8 apart.
        attempted += 1;
        if (client.Send("POST", path + ":add", json{{"amount", 1}}).status != 200) return;  // the server is gone
        acknowledged += 1;
      }
    });
  }
  // Kill while adds are in flight.
  for (int i = 0; i < 400 && acknowledged < 300; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  server->Kill(SIGKILL);
  for (auto& t : clients) t.join();
  // With no acknowledged add, the lower bound below would prove nothing.
  ASSERT_GT(acknowledged, 0);

  server = std::make_unique<ServerProcess>(args, env);
  ASSERT_TRUE(server->Start());
  ASSERT_TRUE(WaitHealthy(port));
  ApiClient reader(port);
  reader.SetToken(token);  // sessions are stored, so the token outlives the crash
  test::Reply value = reader.Send("GET", path);
  ASSERT_EQ(value.status, 200) << value.text;
  // With 300 acknowledged and 308 attempted, any total from 300 to 308 passes.
  EXPECT_GE(value.body.get<int>(), acknowledged.load());
  EXPECT_LE(value.body.get<int>(), attempted.load());
  EXPECT_EQ(server->Kill(SIGTERM), 0) << "zirh-server should stop cleanly on SIGTERM";

  ServerProcess check(std::vector<std::string>{"--check-store", "--data-dir", storage.Dir().Path().string()}, env);
  ASSERT_TRUE(check.Start());
  // The check run exits by itself, so it is waited for without a signal.
  EXPECT_EQ(check.Wait(), 0) << "zirh-server --check-store found a problem";
}

INSTANTIATE_TEST_SUITE_P(Engines, DurabilityTest, testing::Values(Engine::Sqlite, Engine::Postgres), test::EngineName);

}  // namespace
}  // namespace zirh::server
