// Remote settings fetched from POST /v1/settings, handed to the game thread by DeliverCompletions.
#include "platform/cloud/remote_settings.h"

#include "platform/cloud/cloud_client.h"

namespace zirh {

// A fetch runs on a worker, which stores the string settings and queues its outcome under the
// mutex before it finishes the task. The game thread later takes the queue in DeliverCompletions
// and calls the listeners. Failed fetches are queued and announced too.
TaskPtr<SettingsFetchResult> RemoteSettings::Fetch(const AttributeRecord& userAttributes, const AttributeRecord& appAttributes) {
  nlohmann::json body{{"userAttributes", nlohmann::json(userAttributes)}, {"appAttributes", nlohmann::json(appAttributes)}};
  // Captures the shared state and the client rather than this object, so a running fetch can
  // outlive it.
  return client_->Start<SettingsFetchResult>([client = client_, shared = shared_, body = std::move(body)](Task<SettingsFetchResult>& task) {
    CloudReply reply = client->Request("POST", "/v1/settings", body);
    SettingsFetchResult result{reply.error, reply.message};
    {
      std::lock_guard lock(shared->mutex);
      if (reply.error == CloudError::None && reply.body.is_object()) {
        for (auto it = reply.body.begin(); it != reply.body.end(); ++it) {
          // Merges into what earlier fetches stored: a key missing from this reply keeps its old
          // value, and values that aren't strings are skipped.
          if (it->is_string()) shared->values[it.key()] = it->get<std::string>();
        }
      }
      shared->completed.push_back(result);
    }
    if (result.error != CloudError::None) return task.Fail(result.error, result.message);
    task.Complete(result);
  });
}

void RemoteSettings::OnFetchCompleted(FetchCompleted listener) { listeners_.push_back(std::move(listener)); }

void RemoteSettings::DeliverCompletions() {
  std::vector<SettingsFetchResult> completed;
  {
    std::lock_guard lock(shared_->mutex);
    // Swapping under the lock lets the listeners run without it, so one may call GetString, which
    // takes the same mutex.
    completed.swap(shared_->completed);
  }
  for (const auto& result : completed) {
    for (const auto& listener : listeners_) listener(result);
  }
}

std::string RemoteSettings::GetString(const std::string& key, const std::string& fallback) const {
  std::lock_guard lock(shared_->mutex);
  auto found = shared_->values.find(key);
  return found == shared_->values.end() ? fallback : found->second;
}

}  // namespace zirh
