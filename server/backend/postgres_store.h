// The scalable engine: PostgreSQL over libpq, with a pool of connections.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "backend/sql_tree_store.h"

// Declares a tree and account store that works over raw libpq connections. Open builds an
// instance, and the RunWrite and RunRead overrides supply the transactions in which SqlTreeStore
// runs its sets, adds, updates and reads. Idle connections wait in one shared list, with a mutex
// and a condition variable beside it.
struct pg_conn;

namespace zirh::server {

class PostgresStore : public SqlTreeStore {
 public:
  static std::unique_ptr<PostgresStore> Open(const StoreConfig& config, std::string& error);
  ~PostgresStore() override;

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
  // `body` can throw StoreError after it has already changed rows, as the quota check does once
  // the write is in place, so a throw must leave nothing of the write behind.
  void RunWrite(const std::vector<const TreePath*>& paths,
                const std::function<void(TreeTransaction&)>& body) override;
  void RunRead(const std::function<void(TreeReader&)>& body) override;

 private:
  class Connection;
  Connection Acquire();
  std::optional<AccountRecord> FindAccountWhere(const char* sql, const std::string& value);

  std::string url_;
  std::mutex poolMutex_;
  std::condition_variable connectionFree_;
  std::vector<pg_conn*> idle_;
};

}  // namespace zirh::server
