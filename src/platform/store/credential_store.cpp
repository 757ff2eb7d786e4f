// Choosing the credential store: the Secret Service, or memory with a warning.
#include "platform/store/credential_store.h"

#include <cstdio>

#include "platform/scene/log.h"
#include "platform/store/memory_credential_store.h"
#include "platform/store/secret_service_store.h"

namespace zirh {

// Tries the keyring first and returns that store if Connect gives one. Otherwise the reason
// Connect left in the error string goes into the warning, and the caller gets an in-memory store,
// so the result is never null.
std::unique_ptr<CredentialStore> CredentialStore::Open(Log* log) {
  std::string error;
  if (auto keyring = SecretServiceStore::Connect(error)) return keyring;
  std::string warning = "credential store: " + error +
                        "; remembered passwords are kept in memory only and are forgotten when the game ends";
  if (log) {
    log->Warning(warning);
  } else {
    std::fprintf(stderr, "%s\n", warning.c_str());
  }
  return std::make_unique<MemoryCredentialStore>();
}

}  // namespace zirh
