// The tree store on both engines: writes and reads of subtrees, atomic adds, multi-path updates.
#include "backend/tree_store.h"

#include <sqlite3.h>

#include <atomic>
#include <thread>

#include "backend/store_error.h"
#include "backend/tree_json_writer.h"
#include "server/backend/test_backend.h"

namespace zirh::server {
namespace {

using nlohmann::json;
using test::Engine;

TreePath P(const std::string& text) {
  std::string error;
  auto path = TreePath::Parse(text, error);
  EXPECT_TRUE(path) << error;
  return path.value_or(TreePath());
}

class TreeStoreTest : public testing::TestWithParam<Engine> {
 protected:
  TreeStoreTest() : storage_(GetParam()), store_(test::OpenStore(storage_)) {}
  void SetUp() override { ASSERT_TRUE(store_); }

  json Read(const std::string& path) { return json::parse(SubtreeText(P(path), store_->ReadLeaves(P(path)))); }
  StoreError::Kind AddFails(const std::string& path, std::int32_t amount) {
    try {
      store_->Add(P(path), amount);
    } catch (const StoreError& e) {
      return e.kind();
    }
    ADD_FAILURE() << "adding " << amount << " at " << path << " succeeded";
    return StoreError::Kind::Unavailable;
  }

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
  store_->Set(P("users/u1/min"), -2147483647 - 1);
  store_->Set(P("users/u1/name"), std::string("x"));
  store_->Set(P("users/u1/flag"), true);
  store_->Set(P("users/u1/obj/a"), 1);

  struct Case {
    const char* path;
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
  EXPECT_EQ(Read("users/u1"), json::parse(R"({"money":100})"));

  // Readers never see half an update: each update writes the same number to both paths.
  std::atomic<bool> done{false};
  std::atomic<int> torn{0}, reads{0};
  std::thread reader([&] {
    while (!done && reads < 5000) {
      json record = Read("users/u1");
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

INSTANTIATE_TEST_SUITE_P(Engines, TreeStoreTest, testing::Values(Engine::Sqlite, Engine::Postgres), test::EngineName);

// The integrity check itself must notice a damaged tree; the fault is planted behind the store's back.
TEST(SqliteIntegrityTest, ReportsALeafWithLeavesUnderIt) {
  test::TestStorage storage(Engine::Sqlite);
  {
    auto store = test::OpenStore(storage);
    store->Set(P("users/u1/kills"), 1);
    EXPECT_EQ(store->CheckIntegrity(), "");
  }
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(storage.Config().sqlitePath.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "INSERT INTO node (path, kind, num) VALUES ('users/u1', 1, 5)", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
  auto store = test::OpenStore(storage);
  EXPECT_NE(store->CheckIntegrity().find("users/u1"), std::string::npos);
}

}  // namespace
}  // namespace zirh::server
