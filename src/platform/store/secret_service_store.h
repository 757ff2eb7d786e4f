// Credentials in the desktop's Secret Service (gnome-keyring and the like) through libsecret.
#pragma once

#include "platform/store/credential_store.h"

namespace zirh {

class SecretServiceStore : public CredentialStore {
 public:
  // Null, with the reason in `error`, when no Secret Service answers on the session bus.
  static std::unique_ptr<SecretServiceStore> Connect(std::string& error);

  bool IsProtected() const override { return true; }
  std::optional<std::string> Read(const std::string& entry) override;
  bool Write(const std::string& entry, const std::string& secret) override;
  bool Erase(const std::string& entry) override;
};

}  // namespace zirh
