// Argon2id password hashing at a settable cost, a bounded number at a time.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

namespace zirh::server {

// The argon2id cost of new hashes: memory in MiB and passes over it (one lane, as libsodium does).
struct HashCost {
  std::size_t memoryMiB = 19;
  std::uint64_t passes = 2;
};

class PasswordHasher {
 public:
  enum class Check { Wrong, Right, RightButOutdated };

  // Each hash holds its cost's memory while it runs, so at most `concurrency` run at once.
  PasswordHasher(int concurrency, HashCost cost);

  // The argon2id string form (salt and cost included); empty when memory ran out.
  std::string Hash(const std::string& password);
  // Checks `password` against `hash` at the cost written in it; RightButOutdated when that cost is
  // not the current one, so the caller can store a fresh hash.
  Check Verify(const std::string& hash, const std::string& password);

 private:
  void Acquire();
  void Release();

  HashCost cost_;
  std::mutex mutex_;
  std::condition_variable freed_;
  int available_;
};

}  // namespace zirh::server
