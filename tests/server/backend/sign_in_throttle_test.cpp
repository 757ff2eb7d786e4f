// The sign-in throttle's counts on a clock of the test's own: per e-mail and address, per
// address across e-mails, per e-mail across addresses, and what a right password takes back.
#include "backend/sign_in_throttle.h"

#include <gtest/gtest.h>

namespace zirh::server {
namespace {

// Attempts that Begin lets through, one a millisecond from `now`, until `tries` were made.
int LetThrough(SignInThrottle& throttle, const std::string& email, const std::string& address, int tries, std::int64_t& now) {
  int through = 0;
  for (int i = 0; i < tries; ++i) through += throttle.Begin(email, address, now++) == 0;
  return through;
}

TEST(SignInThrottleTest, CountsEachKeyFromTheStartOfAnAttempt) {
  struct Case {
    const char* what;
    int emails;     // guesses spread over this many e-mails
    int addresses;  // and this many client addresses
    int perPair;    // guesses at each pair
    int through;    // attempts that get to the password check
  } cases[] = {
      {"one guesser at one e-mail", 1, 1, 20, SignInThrottle::kFreeFailuresPerEmailAndAddress + 1},
      {"one guesser over many e-mails", 40, 1, 5, SignInThrottle::kFreeFailuresPerAddress + 1},
      {"many guessers at one e-mail", 1, 100, 3, SignInThrottle::kFreeFailuresPerEmail + 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SignInThrottle throttle;
    std::int64_t now = 1'000'000;
    int through = 0;
    for (int e = 0; e < c.emails; ++e) {
      for (int a = 0; a < c.addresses; ++a) {
        // Appended, not "literal" + string: GCC 12 warns falsely (-Wrestrict) on that in Release builds.
        std::string email = "e", address = "10.0.0.";
        email.append(std::to_string(e)).append("@example.com");
        address.append(std::to_string(a));
        through += LetThrough(throttle, email, address, c.perPair, now);
      }
    }
    EXPECT_EQ(through, c.through);
  }
}

TEST(SignInThrottleTest, TheOwnerSignsInFromElsewhereWhileAGuesserIsLockedOut) {
  SignInThrottle throttle;
  std::int64_t now = 1'000'000;
  LetThrough(throttle, "ali@example.com", "10.0.0.66", 30, now);
  EXPECT_GT(throttle.Begin("ali@example.com", "10.0.0.66", now), 0);
  EXPECT_EQ(throttle.Begin("ali@example.com", "10.0.0.7", now), 0);
}

TEST(SignInThrottleTest, LocksGrowAndAQuietSpellForgetsThem) {
  SignInThrottle throttle;
  std::int64_t now = 1'000'000;
  LetThrough(throttle, "ali@example.com", "10.0.0.1", SignInThrottle::kFreeFailuresPerEmailAndAddress + 1, now);
  EXPECT_EQ(throttle.Begin("ali@example.com", "10.0.0.1", now), 1000 - 1);
  now += 1000;
  EXPECT_EQ(throttle.Begin("ali@example.com", "10.0.0.1", now), 0);
  EXPECT_EQ(throttle.Begin("ali@example.com", "10.0.0.1", now), 2000);
  now += SignInThrottle::kForgetAfterMs + 1;
  EXPECT_EQ(LetThrough(throttle, "ali@example.com", "10.0.0.1", 10, now), SignInThrottle::kFreeFailuresPerEmailAndAddress + 1);
}

// The lock an attempt earns runs from the moment its guess is known to be wrong, however long the
// password check took.
TEST(SignInThrottleTest, ALockRunsFromTheEndOfTheWrongGuess) {
  SignInThrottle throttle;
  std::int64_t now = 1'000'000;
  LetThrough(throttle, "ali@example.com", "10.0.0.1", SignInThrottle::kFreeFailuresPerEmailAndAddress, now);
  ASSERT_EQ(throttle.Begin("ali@example.com", "10.0.0.1", now), 0);
  now += 1500;  // a slow hash
  throttle.Failed("ali@example.com", "10.0.0.1", now);
  EXPECT_EQ(throttle.Begin("ali@example.com", "10.0.0.1", now), 1000);
  // Free failures earn no lock when they end.
  throttle.Failed("veli@example.com", "10.0.0.2", now);
  EXPECT_EQ(throttle.Begin("veli@example.com", "10.0.0.2", now), 0);
}

TEST(SignInThrottleTest, ARightPasswordTakesBackOnlyItsOwnAttempt) {
  SignInThrottle throttle;
  std::int64_t now = 1'000'000;
  // Guesses at others' accounts, with sign-ins to one's own between them, still run out.
  int through = 0;
  for (int i = 0; i < 60; ++i) {
    through += throttle.Begin("victim" + std::to_string(i) + "@example.com", "10.0.0.9", now++) == 0;
    if (throttle.Begin("mine@example.com", "10.0.0.9", now++) == 0) throttle.Succeeded("mine@example.com", "10.0.0.9");
  }
  EXPECT_LE(through, SignInThrottle::kFreeFailuresPerAddress + 1);

  // The owner's own mistakes are forgiven by a right password.
  SignInThrottle own;
  LetThrough(own, "ali@example.com", "10.0.0.1", SignInThrottle::kFreeFailuresPerEmailAndAddress - 1, now);
  ASSERT_EQ(own.Begin("ali@example.com", "10.0.0.1", now), 0);
  own.Succeeded("ali@example.com", "10.0.0.1");
  EXPECT_EQ(LetThrough(own, "ali@example.com", "10.0.0.1", 20, now), SignInThrottle::kFreeFailuresPerEmailAndAddress + 1);
}

}  // namespace
}  // namespace zirh::server
