// A zirh-server of its own for an end-to-end test: loopback only, a free UDP port for the rooms,
// a free HTTP port the server picks and reports, and a fresh SQLite directory; stopped and
// removed with the object.
#pragma once

#include <arpa/inet.h>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zirh::test {

// A UDP port nobody holds now (the kernel's choice for a socket bound to port 0).
inline int FreeUdpPort() {
  int fd = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  int port = 0;
  if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
    port = ntohs(a.sin_port);
  if (fd >= 0) close(fd);
  return port;
}

class ServerProcess {
 public:
  // Starts the server with these further options and waits until it says it is ready.
  explicit ServerProcess(const std::string& options = "") {
    dir = std::filesystem::temp_directory_path() / ("zirh-e2e-" + std::to_string(getpid()) + "-" + std::to_string(++Count()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    roomPort = FreeUdpPort();
    pid_ = fork();
    if (pid_ == 0) {
      const std::string command = std::string("exec ") + ZIRH_SERVER_EXE + " --room-host 127.0.0.1 --room-port " +
                                  std::to_string(roomPort) + " --http-port 0 --data-dir " + (dir / "data").string() +
                                  " " + options + " >" + (dir / "server.out").string() + " 2>" +
                                  (dir / "server.log").string();
      execl("/bin/sh", "sh", "-c", command.c_str(), nullptr);
      _exit(127);
    }
    // "zirh-server ready: http port N" comes once both servers listen.
    for (int i = 0; i < 200 && httpPort == 0; ++i) {
      usleep(50000);
      std::ifstream out(dir / "server.out");
      std::string line;
      while (std::getline(out, line))
        if (std::sscanf(line.c_str(), "zirh-server ready: http port %d", &httpPort) == 1) break;
    }
  }
  ~ServerProcess() {
    Stop();
    std::filesystem::remove_all(dir);
  }
  // Stops it as an operator does (SIGTERM) and waits until it has gone.
  void Stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
  }
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  bool ready() const { return httpPort > 0 && roomPort > 0; }
  // The environment and options that point a zirh at this server, with a settings folder of
  // its own for each player name.
  std::string Game(const std::string& player) const {
    return "XDG_CONFIG_HOME=" + (dir / player).string() + " ZIRH_BACKEND_URL=http://127.0.0.1:" +
           std::to_string(httpPort) + " " + ZIRH_EXE + " --headless --server 127.0.0.1:" + std::to_string(roomPort);
  }

  std::filesystem::path dir;
  int roomPort = 0, httpPort = 0;

 private:
  static int& Count() {
    static int count = 0;
    return count;
  }
  pid_t pid_ = -1;
};

}  // namespace zirh::test
