// The remote settings service: a fetch with user and application attribute records, a
// fetch-completed notification delivered on the game thread, and string settings with a default.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/cloud/task.h"

namespace zirh {

class CloudClient;

using AttributeRecord = std::map<std::string, std::string>;

struct SettingsFetchResult {
  CloudError error = CloudError::None;
  std::string message;
};

class RemoteSettings {
 public:
  using FetchCompleted = std::function<void(const SettingsFetchResult&)>;

  explicit RemoteSettings(std::shared_ptr<CloudClient> client) : client_(std::move(client)) {}

  TaskPtr<SettingsFetchResult> Fetch(const AttributeRecord& userAttributes, const AttributeRecord& appAttributes);
  // Called once per completed fetch, from DeliverCompletions.
  void OnFetchCompleted(FetchCompleted listener);
  // Runs the notifications of fetches completed since the last call; the frame loop calls it
  // on the game thread, so listeners never run on a worker.
  void DeliverCompletions();
  // The fetched setting, or `fallback` when it is missing or nothing has been fetched.
  std::string GetString(const std::string& key, const std::string& fallback = "") const;

 private:
  struct Shared {
    std::mutex mutex;
    std::map<std::string, std::string> values;
    std::vector<SettingsFetchResult> completed;
  };

  std::shared_ptr<CloudClient> client_;
  std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
  std::vector<FetchCompleted> listeners_;
};

}  // namespace zirh
