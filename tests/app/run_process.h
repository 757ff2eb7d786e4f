// Runs a program and collects its exit code, standard output and standard error; reads traces.
#pragma once

#include <array>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <nlohmann/json.hpp>

namespace zirh::test {

struct ProcessResult {
  int exitCode = -1;
  std::string out, err;
};

// The command runs under /bin/sh; quote its arguments.
inline ProcessResult RunProcess(const std::string& command) {
  char errPath[] = "/tmp/zirh-test-err-XXXXXX";
  int fd = mkstemp(errPath);
  if (fd >= 0) close(fd);
  ProcessResult r;
  FILE* pipe = popen((command + " 2>" + errPath).c_str(), "r");
  if (!pipe) return r;
  std::array<char, 4096> buf;
  size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), pipe)) > 0) r.out.append(buf.data(), n);
  int status = pclose(pipe);
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::ifstream in(errPath);
  std::stringstream ss;
  ss << in.rdbuf();
  r.err = ss.str();
  unlink(errPath);
  return r;
}

// Starts zirh-server on loopback (the room server on the port, no HTTP API) with its data in dir;
// returns its process id, or -1. Stop it with StopServer.
inline pid_t StartServer(const std::string& serverExe, int port, const std::string& dir) {
  const std::string command = serverExe + " --room-host 127.0.0.1 --room-port " + std::to_string(port) +
                              " --http-port 0 --data-dir " + dir;
  pid_t pid = fork();
  if (pid == 0) {
    execl("/bin/sh", "sh", "-c", ("exec " + command + " >/dev/null 2>&1").c_str(), nullptr);
    _exit(127);
  }
  return pid;
}

inline void StopServer(pid_t pid) {
  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
}

// The JSON objects of a trace, one a line.
inline std::vector<nlohmann::json> Lines(const std::string& out) {
  std::vector<nlohmann::json> lines;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line))
    if (!line.empty()) lines.push_back(nlohmann::json::parse(line));
  return lines;
}

}  // namespace zirh::test
