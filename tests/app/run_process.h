// Runs a program and collects its exit code, standard output and standard error; reads traces.
#pragma once

#include <array>
#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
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

// The environment that keeps a test's program off the user's own settings and keyring: a fresh
// settings folder (a command may still name its own), and no session bus outside the test
// run's private keyring session.
inline std::string PrivateStores(const std::string& configDir) {
  std::string env = "export XDG_CONFIG_HOME=" + configDir + "; ";
  if (!std::getenv("ZIRH_IN_KEYRING_SESSION")) env += "export DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent; ";
  return env;
}

// The command runs under /bin/sh; quote its arguments.
inline ProcessResult RunProcess(const std::string& command) {
  char errPath[] = "/tmp/zirh-test-err-XXXXXX";
  int fd = mkstemp(errPath);
  if (fd >= 0) close(fd);
  char configDir[] = "/tmp/zirh-test-config-XXXXXX";
  const bool ownConfig = mkdtemp(configDir) != nullptr;
  ProcessResult r;
  FILE* pipe = popen(((ownConfig ? PrivateStores(configDir) : std::string()) + command + " 2>" + errPath).c_str(), "r");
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
  std::error_code ec;
  if (ownConfig) std::filesystem::remove_all(configDir, ec);
  return r;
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
