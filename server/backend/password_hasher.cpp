// argon2id through libsodium's crypto_pwhash_str, behind a counting gate.
#include "backend/password_hasher.h"

#include <sodium.h>

namespace zirh::server {

// At least one slot, since with none the first Acquire would wait forever.
PasswordHasher::PasswordHasher(int concurrency, HashCost cost) : cost_(cost), available_(concurrency < 1 ? 1 : concurrency) {}

void PasswordHasher::Acquire() {
  std::unique_lock lock(mutex_);
  // The predicate is checked again after each wakeup, so a spurious one takes no slot.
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
  // The shift turns MiB into bytes: 19 becomes 19922944.
  int rc = crypto_pwhash_str(out, password.data(), password.size(), cost_.passes, cost_.memoryMiB << 20);
  Release();
  return rc == 0 ? std::string(out) : std::string();
}

PasswordHasher::Check PasswordHasher::Verify(const std::string& hash, const std::string& password) {
  Acquire();
  int rc = crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size());
  Release();
  // A hash string that libsodium cannot parse also ends here as Wrong.
  if (rc != 0) return Check::Wrong;
  // Runs outside the gate because it only reads the parameters in the string and does no hashing.
  return crypto_pwhash_str_needs_rehash(hash.c_str(), cost_.passes, cost_.memoryMiB << 20) == 0 ? Check::Right
                                                                                                : Check::RightButOutdated;
}

}  // namespace zirh::server
