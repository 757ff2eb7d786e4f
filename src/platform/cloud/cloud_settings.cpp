// Cloud settings from the environment.
#include "platform/cloud/cloud_settings.h"

#include <cstdlib>

namespace zirh {

CloudSettings CloudSettings::FromEnvironment() {
  CloudSettings settings;
  if (const char* url = std::getenv("ZIRH_BACKEND_URL"); url && *url) settings.backendUrl = url;
  if (const char* url = std::getenv("ZIRH_CONNECTION_CHECK_URL"); url && *url) settings.connectionCheckUrl = url;
  return settings;
}

}  // namespace zirh
