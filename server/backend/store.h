// One storage engine (SQLite or PostgreSQL) serving the tree and the accounts, and how to open it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "backend/account_store.h"
#include "backend/tree_store.h"

namespace zirh::server {

struct StoreConfig {
  std::string engine = "sqlite";  // "sqlite" or "postgres"
  std::string sqlitePath;         // the database file (engine sqlite)
  std::string sqliteSynchronous = "full";  // "full" (durable on power loss) or "normal"
  std::string postgresUrl;        // libpq connection URL (engine postgres)
  int connections = 8;            // readers (SQLite) or pooled connections (PostgreSQL)
  std::int64_t recordQuotaBytes = 0;  // largest size of one record (two keys down); 0: no quota
};

class Store : public TreeStore, public AccountStore {
 public:
  // Opens the configured engine and creates its tables; on failure returns null and says why.
  static std::unique_ptr<Store> Open(const StoreConfig& config, std::string& error);
};

}  // namespace zirh::server
