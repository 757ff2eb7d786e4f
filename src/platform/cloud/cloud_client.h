// The connection the cloud services share: the backend's address, the signed-in session and
// the worker threads on which every request runs.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/cloud/cloud_settings.h"
#include "platform/cloud/cloud_user.h"
#include "platform/cloud/task.h"

namespace zirh {

// What one HTTP request came back with; error is None for a 2xx answer.
struct CloudReply {
  int status = 0;
  nlohmann::json body;
  CloudError error = CloudError::None;
  std::string message;
};

class CloudClient {
 public:
  explicit CloudClient(CloudSettings settings);
  ~CloudClient();
  CloudClient(const CloudClient&) = delete;
  CloudClient& operator=(const CloudClient&) = delete;

  const CloudSettings& Settings() const { return settings_; }

  // Runs `work` on a worker thread and returns its task at once.
  template <class T>
  TaskPtr<T> Start(std::function<void(Task<T>&)> work) {
    auto task = std::make_shared<Task<T>>();
    Post([task, work = std::move(work)] { work(*task); });
    return task;
  }

  // A request to the backend with the session's token; call it on a worker thread only.
  CloudReply Request(const std::string& method, const std::string& path, const nlohmann::json& body = nullptr);
  // The same with a given token instead of the session's.
  CloudReply RequestWithToken(const std::string& method, const std::string& path, const std::string& token,
                              const nlohmann::json& body = nullptr);

  std::optional<CloudUser> CurrentUser() const;
  void SetSession(CloudUser user, std::string token);
  void SetDisplayName(const std::string& name);
  // Forgets the session and returns its token.
  std::string ClearSession();

 private:
  // The job queue outlives the client: a job may drop the last reference to the client on a
  // worker thread, which then still has to find the queue to stop.
  struct JobQueue {
    std::mutex mutex;
    std::condition_variable ready;
    std::deque<std::function<void()>> jobs;
    bool stopping = false;
  };

  void Post(std::function<void()> job);
  static void Work(JobQueue& queue, const CloudSettings& settings);

  CloudSettings settings_;
  mutable std::mutex sessionMutex_;
  std::optional<CloudUser> user_;
  std::string token_;

  std::shared_ptr<JobQueue> queue_ = std::make_shared<JobQueue>();
  std::vector<std::thread> workers_;
};

}  // namespace zirh
