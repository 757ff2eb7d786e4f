// One world's cloud clients.
#include "platform/cloud/cloud_services.h"

#include "platform/cloud/cloud_client.h"
#include "platform/scene/world.h"

namespace zirh {

// Builds one client from the settings and shares it among the account, database and remote
// settings services, first from the environment and again on each Configure.
CloudServices::CloudServices(World&) { Configure(CloudSettings::FromEnvironment()); }

CloudServices& CloudServices::Of(World& world) { return world.Service<CloudServices>(world); }

void CloudServices::Configure(const CloudSettings& settings) {
  settings_ = settings;
  client_ = std::make_shared<CloudClient>(settings_);
  // Replacing these objects destroys the old ones, so references taken from the accessors, and
  // listeners on the old remote settings, end here.
  accounts_ = std::make_unique<AccountService>(client_);
  database_ = std::make_unique<CloudDatabase>(client_);
  remote_ = std::make_unique<RemoteSettings>(client_);
}

void CloudServices::BeginFrame() { remote_->DeliverCompletions(); }

}  // namespace zirh
