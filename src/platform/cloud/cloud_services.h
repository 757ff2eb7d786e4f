// CloudServices: one world's clients of the account service, the cloud database and the remote
// settings, sharing one backend connection; delivers remote settings answers on the game thread.
#pragma once

#include <memory>

#include "platform/cloud/account_service.h"
#include "platform/cloud/cloud_database.h"
#include "platform/cloud/cloud_settings.h"
#include "platform/cloud/remote_settings.h"
#include "platform/cloud/task.h"
#include "platform/scene/sequence.h"
#include "platform/scene/world_system.h"

namespace zirh {

class CloudClient;
class World;

class CloudServices : public WorldSystem {
 public:
  // Settings from the environment (ZIRH_BACKEND_URL and the rest, see cloud_settings.h).
  explicit CloudServices(World& world);
  static CloudServices& Of(World& world);

  // Points every client at other settings; requests already running finish on the old ones.
  void Configure(const CloudSettings& settings);
  const CloudSettings& settings() const { return settings_; }
  AccountService& accounts() { return *accounts_; }
  CloudDatabase& database() { return *database_; }
  RemoteSettings& remoteSettings() { return *remote_; }
  const std::shared_ptr<CloudClient>& client() const { return client_; }

  void BeginFrame() override;

 private:
  CloudSettings settings_;
  std::shared_ptr<CloudClient> client_;
  std::unique_ptr<AccountService> accounts_;
  std::unique_ptr<CloudDatabase> database_;
  std::unique_ptr<RemoteSettings> remote_;
};

// For a timed sequence: `co_await Completion(task);` resumes in the first frame after the request
// is done, on the game thread.
template <class T> Until Completion(TaskPtr<T> task) {
  return Until([task] { return task->IsDone(); });
}

}  // namespace zirh
