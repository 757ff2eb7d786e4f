// Accounts and sessions: sign-up, sign-in, sign-out, display names and token checks.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "backend/account_store.h"
#include "backend/password_hasher.h"
#include "backend/sign_in_throttle.h"

namespace zirh::server {

enum class AuthError {
  None,
  MissingEmail,
  MissingPassword,
  InvalidEmail,
  WeakPassword,
  EmailAlreadyInUse,
  UserNotFound,
  WrongPassword,
  TooManyAttempts,
  Internal,
};

struct AuthOutcome {
  AuthError error = AuthError::None;
  AccountRecord account;
  std::string token;        // the session token, handed to the client once
  std::int64_t retryAfterMs = 0;  // with TooManyAttempts
};

enum class TokenCheck { Valid, Unknown, Expired };

class AuthService {
 public:
  // NIST SP 800-63B's minimum length for a memorised secret.
  static constexpr std::size_t kMinPasswordLength = 8;
  static constexpr std::size_t kMaxPasswordLength = 1024;

  AuthService(AccountStore& store, PasswordHasher& hasher, std::int64_t sessionTtlMs)
      : store_(store), hasher_(hasher), sessionTtlMs_(sessionTtlMs) {}

  AuthOutcome CreateAccount(const std::string& email, const std::string& password);
  AuthOutcome SignIn(const std::string& email, const std::string& password);
  void SignOut(const std::string& token);
  // The uid of the session `token` belongs to, when it is valid.
  TokenCheck Check(const std::string& token, std::string& uid);

  static std::int64_t NowMs();

 private:
  std::string StartSession(const std::string& uid);
  static std::string HashToken(const std::string& token);

  AccountStore& store_;
  PasswordHasher& hasher_;
  SignInThrottle throttle_;
  std::int64_t sessionTtlMs_;
  std::atomic<std::int64_t> lastPurgeMs_{0};
};

}  // namespace zirh::server
