// Credentials kept in memory only, for machines without a Secret Service.
#pragma once

#include <map>
#include <mutex>

#include "platform/store/credential_store.h"

namespace zirh {

class MemoryCredentialStore : public CredentialStore {
 public:
  bool IsProtected() const override { return false; }
  std::optional<std::string> Read(const std::string& entry) override;
  bool Write(const std::string& entry, const std::string& secret) override;
  bool Erase(const std::string& entry) override;

 private:
  std::mutex mutex_;
  std::map<std::string, std::string> secrets_;
};

}  // namespace zirh
