// Storage of accounts and sessions, beside the tree in the same engine.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace zirh::server {

struct AccountRecord {
  std::string uid;
  std::string email;  // lower-cased
  std::string passwordHash;  // argon2id string form, never the password
  std::string displayName;
};

struct SessionRecord {
  std::string uid;
  std::int64_t expiresAtMs = 0;  // milliseconds since the epoch
};

class AccountStore {
 public:
  virtual ~AccountStore() = default;

  // False when the e-mail is taken already.
  virtual bool CreateAccount(const AccountRecord& account) = 0;
  virtual std::optional<AccountRecord> FindAccountByEmail(const std::string& email) = 0;
  virtual std::optional<AccountRecord> FindAccount(const std::string& uid) = 0;
  virtual void SetDisplayName(const std::string& uid, const std::string& displayName) = 0;
  // Replaces the stored hash only while it is still `oldHash`: a password changed meanwhile stays.
  virtual void ReplacePasswordHash(const std::string& uid, const std::string& oldHash, const std::string& newHash) = 0;

  // Sessions are keyed by the hash of their token; the token itself is never stored.
  virtual void CreateSession(const std::string& tokenHash, const SessionRecord& session) = 0;
  virtual std::optional<SessionRecord> FindSession(const std::string& tokenHash) = 0;
  virtual void DeleteSession(const std::string& tokenHash) = 0;
  virtual void DeleteExpiredSessions(std::int64_t nowMs) = 0;
};

}  // namespace zirh::server
