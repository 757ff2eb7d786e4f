// In-memory credentials.
#include "platform/store/memory_credential_store.h"

namespace zirh {

// Keeps secrets in a map behind one mutex, which each call holds for its whole body. Read returns
// a copy, so a later Write or Erase cannot change what the caller holds.
std::optional<std::string> MemoryCredentialStore::Read(const std::string& entry) {
  std::lock_guard lock(mutex_);
  auto found = secrets_.find(entry);
  if (found == secrets_.end()) return std::nullopt;
  return found->second;
}

bool MemoryCredentialStore::Write(const std::string& entry, const std::string& secret) {
  std::lock_guard lock(mutex_);
  secrets_[entry] = secret;
  return true;
}

bool MemoryCredentialStore::Erase(const std::string& entry) {
  std::lock_guard lock(mutex_);
  secrets_.erase(entry);
  return true;
}

}  // namespace zirh
