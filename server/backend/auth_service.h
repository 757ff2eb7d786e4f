// Accounts and sessions: sign-up, sign-in, sign-out, display names and token checks.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "backend/account_store.h"
#include "backend/password_hasher.h"
#include "backend/sign_in_throttle.h"
#include "backend/sign_up_limiter.h"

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
  TooManySignUps,
  Internal,
};

struct AuthOutcome {
  AuthError error = AuthError::None;
  AccountRecord account;
  std::string token;        // the session token, handed to the client once
  std::int64_t retryAfterMs = 0;  // with TooManyAttempts and TooManySignUps
};

enum class TokenCheck { Valid, Unknown, Expired };

class AuthService {
 public:
  // NIST SP 800-63B's minimum length for a memorised secret, in characters (code points).
  static constexpr std::size_t kMinPasswordLength = 8;
  static constexpr std::size_t kMaxPasswordLength = 1024;

  AuthService(AccountStore& store, PasswordHasher& hasher, std::int64_t sessionTtlMs, int signUpsPerHour)
      : store_(store), hasher_(hasher), signUps_(signUpsPerHour), sessionTtlMs_(sessionTtlMs) {}

  // `clientAddress` is where the request came from; the limits on guessing and sign-ups count by it.
  AuthOutcome CreateAccount(const std::string& email, const std::string& password, const std::string& clientAddress);
  AuthOutcome SignIn(const std::string& email, const std::string& password, const std::string& clientAddress);
  void SignOut(const std::string& token);
  // The uid of the session `token` belongs to, when it is valid.
  TokenCheck Check(const std::string& token, std::string& uid);

  static std::int64_t NowMs();

 private:
  std::string StartSession(const std::string& uid);
  static std::string HashToken(const std::string& token);
  void Rehash(AccountRecord& account, const std::string& password);

  AccountStore& store_;
  PasswordHasher& hasher_;
  SignInThrottle throttle_;
  SignUpLimiter signUps_;
  std::int64_t sessionTtlMs_;
  std::atomic<std::int64_t> lastPurgeMs_{0};
};

}  // namespace zirh::server
