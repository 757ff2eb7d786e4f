// Account rules: e-mail and password checks, argon2id hashes, random hashed session tokens.
#include "backend/auth_service.h"

#include <sodium.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <chrono>

#include "backend/email_address.h"
#include "backend/store_error.h"

namespace zirh::server {

namespace {

constexpr std::int64_t kPurgeEveryMs = 60'000;

std::string Hex(const unsigned char* bytes, std::size_t size) {
  std::string out(size * 2 + 1, '\0');
  sodium_bin2hex(out.data(), out.size(), bytes, size);
  out.pop_back();
  return out;
}

std::string RandomUid() {
  unsigned char bytes[16];
  randombytes_buf(bytes, sizeof bytes);
  return Hex(bytes, sizeof bytes);
}

AuthError CheckCredentials(const std::string& email, const std::string& password) {
  if (email.empty()) return AuthError::MissingEmail;
  if (password.empty()) return AuthError::MissingPassword;
  if (!EmailAddress::IsValid(email)) return AuthError::InvalidEmail;
  return AuthError::None;
}

// Characters, not bytes: "şşşş" is four. The JSON parser has checked the text is UTF-8 already,
// so every byte that is not a continuation byte starts a code point.
std::size_t CodePoints(const std::string& text) {
  return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

}  // namespace

std::int64_t AuthService::NowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

std::string AuthService::HashToken(const std::string& token) {
  unsigned char digest[crypto_generichash_BYTES];
  crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(token.data()), token.size(), nullptr, 0);
  return Hex(digest, sizeof digest);
}

std::string AuthService::StartSession(const std::string& uid) {
  unsigned char bytes[32];  // 256 bits
  randombytes_buf(bytes, sizeof bytes);
  std::string token(sodium_base64_ENCODED_LEN(sizeof bytes, sodium_base64_VARIANT_URLSAFE_NO_PADDING), '\0');
  sodium_bin2base64(token.data(), token.size(), bytes, sizeof bytes, sodium_base64_VARIANT_URLSAFE_NO_PADDING);
  token.resize(token.find('\0'));
  std::int64_t now = NowMs();
  store_.CreateSession(HashToken(token), SessionRecord{uid, now + sessionTtlMs_});
  std::int64_t last = lastPurgeMs_.load();
  if (now - last > kPurgeEveryMs && lastPurgeMs_.compare_exchange_strong(last, now)) store_.DeleteExpiredSessions(now);
  return token;
}

AuthOutcome AuthService::CreateAccount(const std::string& rawEmail, const std::string& password, const std::string& clientAddress) {
  AuthOutcome outcome;
  std::string email = EmailAddress::Normalize(rawEmail);
  outcome.error = CheckCredentials(email, password);
  if (outcome.error != AuthError::None) return outcome;
  std::size_t length = CodePoints(password);
  if (length < kMinPasswordLength || length > kMaxPasswordLength) {
    outcome.error = AuthError::WeakPassword;
    return outcome;
  }
  // Counted before the e-mail is looked up, so probing for taken addresses spends sign-ups too.
  if (std::int64_t wait = signUps_.Take(clientAddress, NowMs()); wait > 0) {
    outcome.error = AuthError::TooManySignUps;
    outcome.retryAfterMs = wait;
    return outcome;
  }
  if (store_.FindAccountByEmail(email)) {
    outcome.error = AuthError::EmailAlreadyInUse;
    return outcome;
  }
  AccountRecord account{RandomUid(), email, hasher_.Hash(password), ""};
  if (account.passwordHash.empty()) {
    outcome.error = AuthError::Internal;
    return outcome;
  }
  // Two sign-ups racing for one address: the store's unique e-mail decides.
  if (!store_.CreateAccount(account)) {
    outcome.error = AuthError::EmailAlreadyInUse;
    return outcome;
  }
  outcome.token = StartSession(account.uid);
  outcome.account = std::move(account);
  return outcome;
}

AuthOutcome AuthService::SignIn(const std::string& rawEmail, const std::string& password, const std::string& clientAddress) {
  AuthOutcome outcome;
  std::string email = EmailAddress::Normalize(rawEmail);
  outcome.error = CheckCredentials(email, password);
  if (outcome.error != AuthError::None) return outcome;
  // Counted as a failure from here on, before the slow hash; a right password takes it back.
  if (std::int64_t wait = throttle_.Begin(email, clientAddress, NowMs()); wait > 0) {
    outcome.error = AuthError::TooManyAttempts;
    outcome.retryAfterMs = wait;
    return outcome;
  }
  std::optional<AccountRecord> account = store_.FindAccountByEmail(email);
  if (!account) {
    outcome.error = AuthError::UserNotFound;
    throttle_.Failed(email, clientAddress, NowMs());
    return outcome;
  }
  PasswordHasher::Check check =
      CodePoints(password) > kMaxPasswordLength ? PasswordHasher::Check::Wrong : hasher_.Verify(account->passwordHash, password);
  if (check == PasswordHasher::Check::Wrong) {
    outcome.error = AuthError::WrongPassword;
    throttle_.Failed(email, clientAddress, NowMs());
    return outcome;
  }
  throttle_.Succeeded(email, clientAddress);
  if (check == PasswordHasher::Check::RightButOutdated) Rehash(*account, password);
  outcome.token = StartSession(account->uid);
  outcome.account = std::move(*account);
  return outcome;
}

// Stores the password again at the current hash cost. A failure leaves the old hash, which still
// verifies, so the sign-in goes on.
void AuthService::Rehash(AccountRecord& account, const std::string& password) {
  std::string fresh = hasher_.Hash(password);
  if (fresh.empty()) return;
  try {
    store_.ReplacePasswordHash(account.uid, account.passwordHash, fresh);
    account.passwordHash = std::move(fresh);
  } catch (const StoreError& e) {
    spdlog::warn("could not store the rehashed password of account {}: {}", account.uid, e.what());
  }
}

void AuthService::SignOut(const std::string& token) { store_.DeleteSession(HashToken(token)); }

TokenCheck AuthService::Check(const std::string& token, std::string& uid) {
  if (token.empty()) return TokenCheck::Unknown;
  std::optional<SessionRecord> session = store_.FindSession(HashToken(token));
  if (!session) return TokenCheck::Unknown;
  if (session->expiresAtMs <= NowMs()) return TokenCheck::Expired;
  uid = session->uid;
  return TokenCheck::Valid;
}

}  // namespace zirh::server
