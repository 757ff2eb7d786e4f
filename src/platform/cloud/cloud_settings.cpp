// Cloud settings from the environment.
#include "platform/cloud/cloud_settings.h"

#include <cstdlib>

namespace zirh {

CloudSettings CloudSettings::FromEnvironment() {
  CloudSettings settings;
  if (const char* url = std::getenv("ZIRH_BACKEND_URL"); url && *url) settings.backendUrl = url;
  // A player's own server may have no way out to the internet: by default the check asks our
  // backend's health.
  settings.connectionCheckUrl = settings.backendUrl + "/healthz";
  if (const char* url = std::getenv("ZIRH_CONNECTION_CHECK_URL"); url && *url) settings.connectionCheckUrl = url;
  return settings;
}

}  // namespace zirh
