// Argon2id password hashing at libsodium's interactive cost, a bounded number at a time.
#pragma once

#include <condition_variable>
#include <mutex>
#include <string>

namespace zirh::server {

class PasswordHasher {
 public:
  // Each hash takes about 64 MiB, so at most `concurrency` run at once.
  explicit PasswordHasher(int concurrency);

  // The argon2id string form (salt and cost included); empty when memory ran out.
  std::string Hash(const std::string& password);
  bool Verify(const std::string& hash, const std::string& password);

 private:
  void Acquire();
  void Release();

  std::mutex mutex_;
  std::condition_variable freed_;
  int available_;
};

}  // namespace zirh::server
