// The embedded engine: one SQLite file in WAL mode, one writer and a pool of readers.
#pragma once

#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <vector>

#include "backend/sql_tree_store.h"
#include "backend/sqlite_connection.h"

namespace zirh::server {

class SqliteStore : public SqlTreeStore {
 public:
  static std::unique_ptr<SqliteStore> Open(const StoreConfig& config, std::string& error);

  std::string CheckIntegrity() override;
  bool Ping() override;

  bool CreateAccount(const AccountRecord& account) override;
  std::optional<AccountRecord> FindAccountByEmail(const std::string& email) override;
  std::optional<AccountRecord> FindAccount(const std::string& uid) override;
  void SetDisplayName(const std::string& uid, const std::string& displayName) override;
  void ReplacePasswordHash(const std::string& uid, const std::string& oldHash, const std::string& newHash) override;
  void CreateSession(const std::string& tokenHash, const SessionRecord& session) override;
  std::optional<SessionRecord> FindSession(const std::string& tokenHash) override;
  void DeleteSession(const std::string& tokenHash) override;
  void DeleteExpiredSessions(std::int64_t nowMs) override;

 protected:
  void RunWrite(const std::vector<const TreePath*>& paths,
                const std::function<void(TreeTransaction&)>& body) override;
  void RunRead(const std::function<void(TreeReader&)>& body) override;

 private:
  class Reader;
  // A write waiting for the group commit that takes it.
  struct PendingWrite {
    const std::function<void(TreeTransaction&)>* body;
    std::exception_ptr error;
    bool done = false;
  };

  Reader AcquireReader();
  // Runs every write of `batch` in one transaction, each in a savepoint of its own so a failing
  // one leaves the others, and commits them with one durable commit.
  void CommitTogether(const std::vector<PendingWrite*>& batch);
  // Fills the object table of a database written before it existed.
  void FillBranches();
  std::optional<AccountRecord> FindAccountWhere(const std::string& column, const std::string& value);

  std::string path_;
  std::mutex writeMutex_;  // the writer connection
  SqliteConnection writer_;
  std::mutex queueMutex_;  // the writes waiting, and whether a commit is under way
  std::condition_variable committed_;
  std::deque<PendingWrite*> queue_;
  bool committing_ = false;
  std::mutex readersMutex_;
  std::condition_variable readerFree_;
  std::vector<std::unique_ptr<SqliteConnection>> idleReaders_;
};

}  // namespace zirh::server
