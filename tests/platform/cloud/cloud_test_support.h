// Test support for the cloud clients: a real backend on loopback and clients pointed at it.
#pragma once

#include <chrono>
#include <memory>
#include <thread>

#include "platform/cloud/cloud_client.h"
#include "server/backend/test_backend.h"

namespace zirh::test {

// Polls like the game does, once per "frame", for at most `limit`.
template <class T>
bool WaitDone(const TaskPtr<T>& task, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (!task->IsDone() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  return task->IsDone();
}

inline std::shared_ptr<CloudClient> ClientFor(int port) {
  CloudSettings settings;
  settings.backendUrl = "http://127.0.0.1:" + std::to_string(port);
  settings.connectTimeoutSeconds = 2;
  return std::make_shared<CloudClient>(settings);
}

// A port with nothing listening on it.
inline int ClosedPort() { return FreePort(SOCK_STREAM); }

}  // namespace zirh::test
