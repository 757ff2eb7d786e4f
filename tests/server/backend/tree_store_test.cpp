// The tree store on both engines: writes and reads of subtrees, atomic adds, multi-path updates.
#include "backend/tree_store.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <optional>
#include <thread>

#include "backend/store_error.h"
#include "backend/tree_json_writer.h"
#include "server/backend/test_backend.h"

namespace zirh::server {
namespace {

using nlohmann::json;
using test::Engine;

// A path that does not parse is recorded as a test failure and becomes a default TreePath, so the
// calling test runs on instead of dereferencing an empty optional.
TreePath P(const std::string& text) {
  std::string error;
  auto path = TreePath::Parse(text, error);
  EXPECT_TRUE(path) << error;
  return path.value_or(TreePath());
}

// The fixture runs each TEST_P below once per engine, every time on storage of its own, so tests
// can reuse paths such as users/u1 without seeing each other's data.
class TreeStoreTest : public testing::TestWithParam<Engine> {
 protected:
  TreeStoreTest() : storage_(GetParam()), store_(test::OpenStore(storage_)) {}
  // A fatal failure here makes gtest skip the test body, which is why the tests can dereference
  // store_ unchecked. The constructor could not use ASSERT_TRUE, as that macro returns from the
  // function it is in.
  void SetUp() override { ASSERT_TRUE(store_); }

  // Goes through both the stored leaves and the JSON writer. Comparing parsed JSON rather than
  // text keeps the order of keys out of the expectations, and a path with nothing at or under it
  // reads as null.
  json Read(const std::string& path) { return json::parse(SubtreeText(P(path), store_->ReadLeaves(P(path)))); }
  // Returns the kind of the StoreError that Add throws. If the add goes through, it records a
  // failure and returns Unavailable, which also differs from the Conflict its caller expects.
  StoreError::Kind AddFails(const std::string& path, std::int32_t amount) {
    try {
      store_->Add(P(path), amount);
    } catch (const StoreError& e) {
      return e.kind();
    }
    ADD_FAILURE() << "adding " << amount << " at " << path << " succeeded";
    return StoreError::Kind::Unavailable;
  }

  // Must stay declared before store_: the store is opened from it, and members are destroyed in
  // reverse order, so the store goes before its directory or schema is removed.
  test::TestStorage storage_;
  std::unique_ptr<Store> store_;
};

TEST_P(TreeStoreTest, WritesReadBackAsSubtrees) {
  store_->Set(P("users/u1/username"), std::string("Ayşe"));
  store_->Set(P("users/u1/kills"), 12);
  store_->Set(P("users/u1/tanks/blue"), true);
  store_->Set(P("users/u1-b/kills"), 3);  // '-' sorts below '/': must stay out of u1's subtree

  EXPECT_EQ(Read("users/u1"), json::parse(R"({"username":"Ayşe","kills":12,"tanks":{"blue":true}})"));
  EXPECT_EQ(Read("users/u1/kills"), json(12));
  EXPECT_EQ(Read("users/u2"), json(nullptr));
  EXPECT_EQ(Read("users").size(), 2u);

  // A scalar replaces a whole subtree, and a write under a scalar turns it into an object.
  store_->Set(P("users/u1/tanks"), std::string("none"));
  EXPECT_EQ(Read("users/u1/tanks"), json("none"));
  store_->Set(P("users/u1/kills/today"), 1);
  EXPECT_EQ(Read("users/u1/kills"), json::parse(R"({"today":1})"));
  EXPECT_EQ(store_->CheckIntegrity(), "");
}

TEST_P(TreeStoreTest, AddsAtomicallyWithinThirtyTwoBits) {
  EXPECT_EQ(store_->Add(P("users/u1/money"), 500), 500);  // absent counts as 0
  EXPECT_EQ(store_->Add(P("users/u1/money"), -700), -200);
  store_->Set(P("users/u1/max"), 2147483647);
  // Written as a subtraction because 2147483648 does not fit an int, so negating that literal
  // would yield a wider type.
  store_->Set(P("users/u1/min"), -2147483647 - 1);
  store_->Set(P("users/u1/name"), std::string("x"));
  store_->Set(P("users/u1/flag"), true);
  store_->Set(P("users/u1/obj/a"), 1);

  struct Case {
    const char* path;
    // One step past each end of the 32-bit range, then the three things that are not numbers: a
    // string, a boolean and an object.
    std::int32_t amount;
  } refused[] = {{"users/u1/max", 1}, {"users/u1/min", -1}, {"users/u1/name", 1}, {"users/u1/flag", 1}, {"users/u1/obj", 1}};
  for (const Case& c : refused) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(AddFails(c.path, c.amount), StoreError::Kind::Conflict);
  }
  EXPECT_EQ(Read("users/u1/max"), json(2147483647));  // a refused add changes nothing
  EXPECT_EQ(store_->Add(P("users/u1/max"), -1), 2147483646);
}

TEST_P(TreeStoreTest, ConcurrentAddsLoseNothing) {
  // Twice as many threads as the 4 connections TestStorage configures. If two adds read the same
  // old value, one would be lost and the total would fall short of 8 * 50 = 400.
  constexpr int kThreads = 8, kAdds = 50;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < kAdds; ++i) store_->Add(P("users/u1/kills"), 1);
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(Read("users/u1/kills"), json(kThreads * kAdds));
}

TEST_P(TreeStoreTest, UpdateIsAllOrNothing) {
  store_->Set(P("users/u1/money"), 100);
  // Overlapping paths are refused before anything is written.
  EXPECT_THROW(store_->Update({{P("users/u1/money"), 0}, {P("users/u1/tanks/red"), true}, {P("users/u1/tanks"), false}}),
               StoreError);
  // Neither the 0 for money nor tanks/red may have landed, although only the two tanks paths
  // overlap.
  EXPECT_EQ(Read("users/u1"), json::parse(R"({"money":100})"));

  // Readers never see half an update: each update writes the same number to both paths.
  std::atomic<bool> done{false};
  std::atomic<int> torn{0}, reads{0};
  std::thread reader([&] {
    // Stops when the writer is done or after 5000 reads, whichever comes first.
    while (!done && reads < 5000) {
      json record = Read("users/u1");
      // Until the first update commits, the record holds only money, so a missing "a" is not
      // counted. An "a" without a "b" is: operator[] yields null for the missing key, which
      // differs from any number.
      if (record.contains("a") && record["a"] != record["b"]) torn += 1;
      reads += 1;
    }
  });
  for (int i = 0; i < 200; ++i) store_->Update({{P("users/u1/a"), i}, {P("users/u1/b"), i}});
  done = true;
  reader.join();
  EXPECT_EQ(torn, 0) << "of " << reads << " reads";
  EXPECT_EQ(Read("users/u1/b"), json(199));
}

TEST_P(TreeStoreTest, UpdateAddsAboveAFloorOrWritesNothing) {
  struct Case {
    const char* name;
    std::optional<std::int32_t> start;  // money before; nothing when absent
    TreeAdd add;
    // Empty when the update must go through; otherwise the kind of error it must throw. With a
    // floor of 0, 500 - 500 = 0 is accepted, while 499 - 500 = -1 is refused and leaves 499.
    std::optional<StoreError::Kind> refused;
    std::int32_t after;
  } cases[] = {
      {"equal balance buys and leaves 0", 500, {-500, 0}, std::nullopt, 0},
      {"one short writes nothing", 499, {-500, 0}, StoreError::Kind::BelowFloor, 499},
      {"absent counts as 0 against the floor", std::nullopt, {-1, 0}, StoreError::Kind::BelowFloor, 0},
      {"absent plus a reward", std::nullopt, {10, 0}, std::nullopt, 10},
      {"a negative floor", -50, {-50, -100}, std::nullopt, -100},
      {"no floor may go negative", 5, {-10, std::nullopt}, std::nullopt, -5},
      {"overflow is a conflict", 2147483647, {1, 0}, StoreError::Kind::Conflict, 2147483647},
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string record = "users/u" + std::to_string(index++);
    // A scalar where the update writes a child, so the second path shows the outcome both ways: it
    // becomes an object when the update commits and stays false when it is refused.
    store_->Set(P(record + "/tanks"), false);
    if (c.start) store_->Set(P(record + "/money"), *c.start);
    std::optional<StoreError::Kind> thrown;
    try {
      store_->Update({{P(record + "/money"), c.add}, {P(record + "/tanks/red"), true}});
    } catch (const StoreError& e) {
      thrown = e.kind();
    }
    EXPECT_EQ(thrown, c.refused);
    json stored = Read(record);
    // Absent money reads as 0 here, which is what the refused case without a starting balance
    // expects.
    EXPECT_EQ(stored.value("money", 0), c.after);
    EXPECT_EQ(stored["tanks"], c.refused ? json(false) : json::parse(R"({"red":true})"));
  }
  // An add at a string or an object is a conflict too, and takes the rest of the update with it.
  store_->Set(P("users/v/name"), std::string("Ali"));
  store_->Set(P("users/v/tanks/red"), true);
  for (const char* path : {"users/v/name", "users/v/tanks"}) {
    EXPECT_THROW(store_->Update({{P(path), TreeAdd{1, 0}}, {P("users/v/other"), 1}}), StoreError) << path;
  }
  EXPECT_EQ(Read("users/v"), json::parse(R"({"name":"Ali","tanks":{"red":true}})"));
}

TEST_P(TreeStoreTest, ConcurrentPurchasesNeverOverdraw) {
  // Enough for exactly 1000 / 100 = 10 purchases, so 6 of the 16 buyers must be refused at the
  // floor of 0.
  store_->Set(P("users/u1/money"), 1000);
  constexpr int kBuyers = 16;
  std::atomic<int> bought{0}, refused{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kBuyers; ++t) {
    threads.emplace_back([&, t] {
      try {
        // Each buyer writes an item key of its own, so the number of items stored can be checked
        // against the number of payments taken.
        store_->Update({{P("users/u1/money"), TreeAdd{-100, 0}}, {P("users/u1/items/i" + std::to_string(t)), true}});
        bought += 1;
      } catch (const StoreError& e) {
        EXPECT_EQ(e.kind(), StoreError::Kind::BelowFloor);
        refused += 1;
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(bought, 10);
  EXPECT_EQ(refused, kBuyers - 10);
  EXPECT_EQ(Read("users/u1/money"), json(0));
  EXPECT_EQ(Read("users/u1/items").size(), 10u);
}

// Every kind of sort value, ties among keys around '-', and children without the value.
void PlantBoard(Store& store) {
  // Sixteen children of users, plus a room that must never show up among them. As plain text
  // users/a-b/kills sorts before users/a/kills and users/a0/kills after it, while the key a comes
  // before a-b; the equal kills of 3 make that difference matter.
  std::vector<std::pair<std::string, TreeValue>> fixture = {
      {"users/a/kills", 3},           {"users/a-b/kills", 3},      {"users/a0/kills", 3},
      {"users/b/kills", -7},          {"users/c/kills", 40},       {"users/d/deaths", 1},
      {"users/e", 5},                 {"users/f/kills", true},     {"users/g/kills", false},
      {"users/h/kills", std::string("many")}, {"users/i/kills/today", 2}, {"users/j/kills", 40},
      {"users/k/kills/a/b", 1},       {"users/k-/kills", 0},       {"rooms/r/kills", 99},
      {"users/d-/deaths", 2},         {"users/d0", std::string("x")},
  };
  for (const auto& [path, value] : fixture) store.Set(P(path), value);
}

// Every limit from either end cuts the whole order, whichever way the store answers it.
void ExpectLimitsCutTheWholeOrder(Store& store, const std::string& child = "kills") {
  TreePath users = P("users"), kills = P(child);
  // The reference order is built from all the leaves without a limit, so each limited read is held
  // against the full sort.
  json whole = json::parse(OrderedChildrenText(users, store.ReadLeaves(users), kills));
  ASSERT_GE(whole.size(), 14u);
  for (auto end : {ChildLimit::End::First, ChildLimit::End::Last}) {
    for (int n : {1, 2, 3, 4, 5, 9, 12, 13, 14, 15, 16, 20}) {
      SCOPED_TRACE(std::string(end == ChildLimit::End::First ? "first " : "last ") + std::to_string(n));
      ChildLimit limit{end, n};
      json got = json::parse(OrderedChildrenText(users, store.ReadOrderedLeaves(users, kills, limit), kills, limit));
      // Clamped so that a limit above the number of children, such as 20 for 16, expects them all
      // and the iterators stay in range.
      auto count = static_cast<std::ptrdiff_t>(std::min<std::size_t>(n, whole.size()));
      // The last n keep their ascending order; they are the tail of the whole order, not a
      // reversed list.
      json expected = end == ChildLimit::End::First ? json(std::vector<json>(whole.begin(), whole.begin() + count))
                                                    : json(std::vector<json>(whole.end() - count, whole.end()));
      EXPECT_EQ(got, expected);
    }
  }
}

TEST_P(TreeStoreTest, LimitedOrderedReadsKeepTheEndsOfTheWholeOrder) {
  PlantBoard(*store_);
  ExpectLimitsCutTheWholeOrder(*store_);
  // Sort values that change kind or place move in the index with them.
  store_->Set(P("users/i/kills"), 41);
  // A number becomes an object here. Next, b goes from -7 to 43 and k loses its whole subtree to a
  // string; then e, until now a plain value, gains a kills of its own.
  store_->Set(P("users/c/kills/x"), 1);
  store_->Update({{P("users/b/kills"), TreeAdd{50, std::nullopt}}, {P("users/k"), std::string("gone")}});
  store_->Set(P("users/e/kills"), 2);
  ExpectLimitsCutTheWholeOrder(*store_);
  EXPECT_EQ(store_->CheckIntegrity(), "");

  // A sort child two keys down, beside nodes of the same last key and depth that are not it.
  for (auto [path, value] : {std::pair{"users/a/stats/kills", 9}, {"users/b/stats/kills", 2}, {"users/c/other/kills", 50},
                             {"users/j/stats/kills", 9}, {"users/z/stats/kills", -1}}) {
    store_->Set(P(path), value);
  }
  // For f the sort value is itself an object, not a scalar.
  store_->Set(P("users/f/stats/kills/x"), 1);
  ExpectLimitsCutTheWholeOrder(*store_, "stats/kills");

  TreePath kills = P("kills");
  ChildLimit top{ChildLimit::End::Last, 3};
  // A parent with nothing under it and a parent that is itself a value both have no children to
  // order, so each gives an empty list.
  EXPECT_EQ(OrderedChildrenText(P("users/nobody"), store_->ReadOrderedLeaves(P("users/nobody"), kills, top), kills, top), "[]");
  EXPECT_EQ(OrderedChildrenText(P("users/j/kills"), store_->ReadOrderedLeaves(P("users/j/kills"), kills, top), kills, top), "[]");
}

TEST_P(TreeStoreTest, ADatabaseFromBeforeTheSortIndexGainsItOnOpening) {
  PlantBoard(*store_);
  // Closes the store first, so the tables are not changed under its open connections; the data
  // stays in storage_ for the reopening below.
  store_.reset();
  // The tables as an older server left them: leaves only.
  storage_.Exec("DROP TABLE branch; DROP INDEX node_sort; DROP INDEX node_depth");
  store_ = test::OpenStore(storage_);
  ASSERT_TRUE(store_);
  EXPECT_EQ(store_->CheckIntegrity(), "");
  ExpectLimitsCutTheWholeOrder(*store_);
}

INSTANTIATE_TEST_SUITE_P(Engines, TreeStoreTest, testing::Values(Engine::Sqlite, Engine::Postgres), test::EngineName);

// The integrity check itself must notice a damaged tree; the fault is planted behind the store's back.
TEST(SqliteIntegrityTest, ReportsALeafWithLeavesUnderIt) {
  test::TestStorage storage(Engine::Sqlite);
  {
    auto store = test::OpenStore(storage);
    store->Set(P("users/u1/kills"), 1);
    // Shows the tree is sound before the fault, so the later report must come from the planted
    // row.
    EXPECT_EQ(store->CheckIntegrity(), "");
  }
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(storage.Config().sqlitePath.c_str(), &db), SQLITE_OK);
  // Puts a value at users/u1 while users/u1/kills still exists, a state in which a path is both a
  // value and an object.
  ASSERT_EQ(sqlite3_exec(db, "INSERT INTO node (path, kind, num) VALUES ('users/u1', 1, 5)", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
  auto store = test::OpenStore(storage);
  // Only the damaged path is looked for, so the wording of the report is free to change.
  EXPECT_NE(store->CheckIntegrity().find("users/u1"), std::string::npos);
}

}  // namespace
}  // namespace zirh::server
