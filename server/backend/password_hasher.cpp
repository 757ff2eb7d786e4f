// argon2id through libsodium's crypto_pwhash_str, behind a counting gate.
#include "backend/password_hasher.h"

#include <sodium.h>

namespace zirh::server {

PasswordHasher::PasswordHasher(int concurrency) : available_(concurrency < 1 ? 1 : concurrency) {}

void PasswordHasher::Acquire() {
  std::unique_lock lock(mutex_);
  freed_.wait(lock, [&] { return available_ > 0; });
  --available_;
}

void PasswordHasher::Release() {
  {
    std::lock_guard lock(mutex_);
    ++available_;
  }
  freed_.notify_one();
}

std::string PasswordHasher::Hash(const std::string& password) {
  char out[crypto_pwhash_STRBYTES];
  Acquire();
  int rc = crypto_pwhash_str(out, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                             crypto_pwhash_MEMLIMIT_INTERACTIVE);
  Release();
  return rc == 0 ? std::string(out) : std::string();
}

bool PasswordHasher::Verify(const std::string& hash, const std::string& password) {
  Acquire();
  int rc = crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size());
  Release();
  return rc == 0;
}

}  // namespace zirh::server
