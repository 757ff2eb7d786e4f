// The cloud database client against a real backend: snapshots, typed writes, atomic adds,
// multi-path updates and ordered queries, as the player record and the scoreboards use them.
#include "platform/cloud/cloud_database.h"

#include "platform/cloud/account_service.h"
#include "platform/cloud/cloud_test_support.h"

namespace zirh {
namespace {

// Signs up one player per test against a fresh backend and works on that player's record under
// users, named by the account's uid. The database and the account service share one client, so
// signing in or out through accounts_ decides what database_ may do. Tests write through
// references, read back snapshots and compare them as text. Calls that should succeed go through
// Await; those that should fail are waited for directly, so that their error can be read.
class CloudDatabaseTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(backend_.Started());
    auto created = accounts_.CreateAccount("ali@example.com", "correct-horse");
    ASSERT_TRUE(test::WaitDone(created));
    ASSERT_FALSE(created->Failed()) << created->ErrorMessage();
    record_ = database_.Root().Child("users").Child(created->Result().uid);
  }

  // Waits for the task and returns its result. It uses EXPECT because ASSERT returns without a
  // value and so cannot stand in a function that returns one; after a failure the test therefore
  // goes on.
  template <class T>
  T Await(const TaskPtr<T>& task) {
    EXPECT_TRUE(test::WaitDone(task));
    EXPECT_FALSE(task->Failed()) << task->ErrorMessage();
    return task->Result();
  }

  test::TestBackend backend_{test::Engine::Sqlite};
  std::shared_ptr<CloudClient> client_ = test::ClientFor(backend_.Port());
  AccountService accounts_{client_};
  CloudDatabase database_{client_};
  // The path is a placeholder: the uid is known once SetUp has created the account.
  DatabaseReference record_{client_, ""};
};

TEST_F(CloudDatabaseTest, SnapshotsGiveChildrenByKeyAndTextForms) {
  Await(record_.Child("username").SetValue("Ayşe"));
  Await(record_.Child("money").SetValue(500));
  // A path with a slash and a chain of Child calls reach the same place; the two forms are mixed
  // here and in the reads below.
  Await(record_.Child("tanks/blue").SetValue(true));
  Await(record_.Child("tanks").Child("red").SetValue(false));

  DataSnapshot snapshot = Await(record_.GetValue());
  EXPECT_EQ(snapshot.Key(), record_.Key());
  EXPECT_EQ(snapshot.Child("username").Text(), "Ayşe");
  EXPECT_EQ(snapshot.Child("money").Text(), "500");
  EXPECT_EQ(snapshot.Child("tanks/blue").Text(), "true");
  EXPECT_EQ(snapshot.Child("tanks").Child("red").Text(), "false");
  EXPECT_FALSE(snapshot.Child("xp").Exists());
  // A missing child can still be asked for its text and gives an empty one, so callers that must
  // tell it from an empty string have to ask Exists.
  EXPECT_EQ(snapshot.Child("xp").Text(), "");
  std::vector<std::string> keys;
  for (const DataSnapshot& child : snapshot.Children()) keys.push_back(child.Key());
  // Children come sorted by key, not in the order written: username was set first and is listed
  // last.
  EXPECT_EQ(keys, (std::vector<std::string>{"money", "tanks", "username"}));
  EXPECT_FALSE(Await(database_.Root().Child("users/nobody").GetValue()).Exists());
}

TEST_F(CloudDatabaseTest, AddsFromManyTasksAllCount) {
  std::vector<TaskPtr<std::int32_t>> adds;
  // Starts all forty adds before waiting for any, so they may overlap. Odd numbers add 10 and even
  // ones take 3 away, twenty of each: 200 - 60 = 140. An add made of a separate read and write
  // could lose some of them.
  for (int i = 0; i < 40; ++i) adds.push_back(record_.Child("score").Add(i % 2 ? 10 : -3));
  for (const auto& add : adds) Await(add);
  EXPECT_EQ(Await(record_.Child("score").GetValue()).Text(), std::to_string(20 * 10 - 20 * 3));

  // The largest 32-bit signed value; adding 1 must be refused with an error and not wrap round to
  // a negative balance.
  Await(record_.Child("money").SetValue(2147483647));
  auto overflow = record_.Child("money").Add(1);
  ASSERT_TRUE(test::WaitDone(overflow));
  EXPECT_EQ(overflow->Error(), CloudError::Conflict);
}

TEST_F(CloudDatabaseTest, UpdateChildrenIsAllOrNothing) {
  Await(record_.Child("money").SetValue(2000));
  std::string mine = record_.Path();
  // The first two paths are the player's own and would be accepted alone. The third belongs to
  // someone else and must sink the whole update, which the missing tanks entry below confirms.
  auto refused = database_.UpdateChildren({{mine + "/money", 0}, {mine + "/tanks/ally", true}, {"users/someone-else/money", 1}});
  ASSERT_TRUE(test::WaitDone(refused));
  EXPECT_EQ(refused->Error(), CloudError::PermissionDenied);
  EXPECT_FALSE(Await(record_.GetValue()).HasChild("tanks"));

  Await(database_.UpdateChildren({{mine + "/money", 0}, {mine + "/tanks/ally", true}}));
  DataSnapshot after = Await(record_.GetValue());
  EXPECT_EQ(after.Child("money").Text(), "0");
  EXPECT_EQ(after.Child("tanks/ally").Text(), "true");
}

TEST_F(CloudDatabaseTest, APurchaseIsOneConditionalAdd) {
  std::string mine = record_.Path();
  Await(record_.Child("money").SetValue(499));
  // Adds -500 on condition that the result is not below 0, and grants the tank in the same update,
  // so money and tank change together or not at all. With 499 the result would be -1, hence
  // BelowFloor.
  auto buy = [&] { return database_.UpdateChildren({{mine + "/money", DatabaseAdd{-500, 0}}, {mine + "/tanks/red", true}}); };
  auto refused = buy();
  ASSERT_TRUE(test::WaitDone(refused));
  EXPECT_EQ(refused->Error(), CloudError::BelowFloor);
  EXPECT_FALSE(Await(record_.GetValue()).HasChild("tanks"));

  // Brings the balance to exactly 500: a result equal to the floor is allowed.
  Await(record_.Child("money").Add(1));
  Await(buy());
  DataSnapshot after = Await(record_.GetValue());
  EXPECT_EQ(after.Child("money").Text(), "0");
  EXPECT_EQ(after.Child("tanks/red").Text(), "true");
  // Callers that build plain values keep their shape.
  std::vector<std::pair<std::string, DatabaseValue>> plain{{mine + "/username", std::string("Ayşe")}};
  Await(database_.UpdateChildren(std::move(plain)));
  EXPECT_EQ(Await(record_.Child("username").GetValue()).Text(), "Ayşe");
}

TEST_F(CloudDatabaseTest, OrderByChildListsAscendingWithTiesByKey) {
  // Other players' records, planted in the store: a client writes only its own.
  std::string error;
  for (auto [key, kills] : {std::pair{"c", 12}, {"a", 3}, {"b", 3}}) {
    backend_.Store().Set(*server::TreePath::Parse(std::string("users/") + key + "/kills", error), kills);
  }
  Await(record_.Child("kills").SetValue(7));
  DataSnapshot board = Await(database_.Root().Child("users").OrderByChild("kills").GetValue());
  std::vector<std::string> order;
  for (const DataSnapshot& row : board.Children()) order.push_back(row.Key());
  // The players a and b tie at 3 kills and are ordered by key; the own record with 7 and c with 12
  // follow.
  EXPECT_EQ(order, (std::vector<std::string>{"a", "b", record_.Key(), "c"}));
  EXPECT_EQ(board.Children().back().Child("kills").Text(), "12");

  auto keysOf = [](const DataSnapshot& snapshot) {
    std::vector<std::string> keys;
    for (const DataSnapshot& row : snapshot.Children()) keys.push_back(row.Key());
    return keys;
  };
  DatabaseQuery byKills = database_.Root().Child("users").OrderByChild("kills");
  // Takes the two highest but still lists them in ascending order, so a scoreboard that wants the
  // best first has to read it backwards.
  EXPECT_EQ(keysOf(Await(byKills.LimitToLast(2).GetValue())), (std::vector<std::string>{record_.Key(), "c"}));
  EXPECT_EQ(keysOf(Await(byKills.LimitToFirst(1).GetValue())), (std::vector<std::string>{"a"}));
  // A limit above the four rows there are returns them all and is no error.
  EXPECT_EQ(keysOf(Await(byKills.LimitToLast(10).GetValue())), order);
  EXPECT_EQ(keysOf(Await(byKills.GetValue())), order) << "a limited copy leaves the query as it was";
  // A limit of zero is refused as a bad request, where one might expect an empty list.
  auto none = byKills.LimitToLast(0).GetValue();
  ASSERT_TRUE(test::WaitDone(none));
  EXPECT_EQ(none->Error(), CloudError::BadRequest);
}

TEST_F(CloudDatabaseTest, AWriteOverTheRecordQuotaHasItsOwnErrorKind) {
  auto huge = record_.Child("username").SetValue(std::string(20'000, 'x'));
  ASSERT_TRUE(test::WaitDone(huge));
  EXPECT_EQ(huge->Error(), CloudError::QuotaExceeded);
  // SetUp creates the account but writes nothing to the record, so it would exist now if any part
  // of the refused write had been stored.
  EXPECT_FALSE(Await(record_.GetValue()).Exists());
}

TEST_F(CloudDatabaseTest, RefusesWritesOutsideTheOwnRecordAndWithoutSession) {
  auto foreign = database_.Root().Child("users/someone-else/money").SetValue(1);
  ASSERT_TRUE(test::WaitDone(foreign));
  EXPECT_EQ(foreign->Error(), CloudError::PermissionDenied);
  // The space makes the key invalid. This lies in the player's own record, so the error concerns
  // the path and not the permission.
  auto badPath = record_.Child("bad key").SetValue(1);
  ASSERT_TRUE(test::WaitDone(badPath));
  EXPECT_EQ(badPath->Error(), CloudError::BadRequest);
  // After this even reading the own record fails, as the client shared with accounts_ no longer
  // has a session.
  Await(accounts_.SignOut());
  auto anonymous = record_.GetValue();
  ASSERT_TRUE(test::WaitDone(anonymous));
  EXPECT_EQ(anonymous->Error(), CloudError::NotSignedIn);
}

}  // namespace
}  // namespace zirh
