// The account service client against a real backend: readiness, sign-up and sign-in with their
// error kinds, display name and sign-out.
#include "platform/cloud/account_service.h"

#include "platform/cloud/cloud_database.h"
#include "platform/cloud/cloud_test_support.h"

namespace zirh {
namespace {

// Drives AccountService over a client connected to a test backend that the fixture starts for each
// test. Calls return tasks, so a test waits for a task to finish before reading its result or
// error. The signed-in user is state of the service object: creating an account sets it and
// signing out clears it. Tests that need an unreachable server build a second service on a closed
// port.
class AccountServiceTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(backend_.Started()); }
  test::TestBackend backend_{test::Engine::Sqlite};
  // Needs the backend's port, and accounts_ needs this client, so the three members must stay in
  // this order.
  std::shared_ptr<CloudClient> client_ = test::ClientFor(backend_.Port());
  AccountService accounts_{client_};
};

TEST_F(AccountServiceTest, ReadinessFollowsTheServer) {
  auto ready = accounts_.CheckDependencies();
  ASSERT_TRUE(test::WaitDone(ready));
  EXPECT_EQ(ready->Result(), DependencyStatus::Available);

  AccountService nowhere(test::ClientFor(test::ClosedPort()));
  auto unready = nowhere.CheckDependencies();
  ASSERT_TRUE(test::WaitDone(unready));
  EXPECT_EQ(unready->Result(), DependencyStatus::Unavailable);
}

TEST_F(AccountServiceTest, SignUpSignInDisplayNameAndSignOut) {
  auto created = accounts_.CreateAccount("Ali@Example.com", "correct-horse");
  ASSERT_TRUE(test::WaitDone(created));
  ASSERT_FALSE(created->Failed()) << created->ErrorMessage();
  ASSERT_TRUE(accounts_.CurrentUser());
  EXPECT_EQ(accounts_.CurrentUser()->uid, created->Result().uid);

  auto named = accounts_.UpdateDisplayName("TankAce7");
  ASSERT_TRUE(test::WaitDone(named));
  EXPECT_FALSE(named->Failed()) << named->ErrorMessage();

  auto out = accounts_.SignOut();
  // Checked before waiting for the task: the local user is gone without the server's answer.
  EXPECT_FALSE(accounts_.CurrentUser()) << "sign-out forgets the user at once";
  ASSERT_TRUE(test::WaitDone(out));
  EXPECT_FALSE(out->Failed()) << out->ErrorMessage();

  auto signedIn = accounts_.SignIn("ali@example.com", "correct-horse");
  ASSERT_TRUE(test::WaitDone(signedIn));
  ASSERT_FALSE(signedIn->Failed()) << signedIn->ErrorMessage();
  EXPECT_EQ(signedIn->Result().uid, created->Result().uid);
  // The local user was dropped at sign-out, so the name has to come back from the server.
  EXPECT_EQ(signedIn->Result().displayName, "TankAce7");
}

TEST_F(AccountServiceTest, ReportsTheAccountErrorKinds) {
  ASSERT_TRUE(test::WaitDone(accounts_.CreateAccount("taken@example.com", "correct-horse")));
  // A service with a client of its own starts without a user, so the check after each refused call
  // is not confused by the account just created through accounts_.
  AccountService other(test::ClientFor(backend_.Port()));
  struct Case {
    bool create;
    const char* email;
    const char* password;
    CloudError error;
  } cases[] = {
      {true, "", "correct-horse", CloudError::MissingEmail},
      {true, "a@b.co", "", CloudError::MissingPassword},
      {true, "not an email", "correct-horse", CloudError::InvalidEmail},
      {true, "new@example.com", "short", CloudError::WeakPassword},
      {true, "taken@example.com", "correct-horse", CloudError::EmailAlreadyInUse},
      {false, "taken@example.com", "wrong-horse", CloudError::WrongPassword},
      {false, "nobody@example.com", "correct-horse", CloudError::UserNotFound},
      {false, "@example.com", "correct-horse", CloudError::InvalidEmail},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.email) + " / " + c.password);
    auto task = c.create ? other.CreateAccount(c.email, c.password) : other.SignIn(c.email, c.password);
    ASSERT_TRUE(test::WaitDone(task));
    EXPECT_TRUE(task->Failed());
    // Compares names instead of values so that a mismatch prints readable error kinds.
    EXPECT_EQ(CloudErrorName(task->Error()), CloudErrorName(c.error));
    EXPECT_FALSE(other.CurrentUser());
  }

  AccountService nowhere(test::ClientFor(test::ClosedPort()));
  // The credentials are those of an existing account, so the connection is all that can fail.
  auto unreachable = nowhere.SignIn("taken@example.com", "correct-horse");
  ASSERT_TRUE(test::WaitDone(unreachable));
  EXPECT_EQ(unreachable->Error(), CloudError::Network);
}

}  // namespace
}  // namespace zirh
