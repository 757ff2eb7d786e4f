// The embedded engine: one SQLite file in WAL mode, one writer and a pool of readers.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "backend/sql_tree_store.h"
#include "backend/sqlite_connection.h"

namespace zirh::server {

class SqliteStore : public SqlTreeStore {
 public:
  static std::unique_ptr<SqliteStore> Open(const StoreConfig& config, std::string& error);

  std::vector<TreeLeaf> ReadLeaves(const TreePath& path) override;
  std::vector<TreeLeaf> ReadOrderedLeaves(const TreePath& path, const TreePath& childPath, const ChildLimit& limit) override;
  std::string CheckIntegrity() override;
  bool Ping() override;

  bool CreateAccount(const AccountRecord& account) override;
  std::optional<AccountRecord> FindAccountByEmail(const std::string& email) override;
  std::optional<AccountRecord> FindAccount(const std::string& uid) override;
  void SetDisplayName(const std::string& uid, const std::string& displayName) override;
  void CreateSession(const std::string& tokenHash, const SessionRecord& session) override;
  std::optional<SessionRecord> FindSession(const std::string& tokenHash) override;
  void DeleteSession(const std::string& tokenHash) override;
  void DeleteExpiredSessions(std::int64_t nowMs) override;

 protected:
  void RunWrite(const std::vector<const TreePath*>& paths,
                const std::function<void(TreeTransaction&)>& body) override;

 private:
  class Reader;
  Reader AcquireReader();
  std::optional<AccountRecord> FindAccountWhere(const std::string& column, const std::string& value);

  std::string path_;
  std::mutex writeMutex_;
  SqliteConnection writer_;
  std::mutex readersMutex_;
  std::condition_variable readerFree_;
  std::vector<std::unique_ptr<SqliteConnection>> idleReaders_;
};

}  // namespace zirh::server
