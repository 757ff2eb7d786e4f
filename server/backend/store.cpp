// Opening the configured storage engine.
#include "backend/store.h"

#include "backend/postgres_store.h"
#include "backend/sqlite_store.h"

namespace zirh::server {

// Picks the engine by its exact name, opens it, and sets the record quota before handing it back;
// an unknown name or a failed open gives null with no quota step.
std::unique_ptr<Store> Store::Open(const StoreConfig& config, std::string& error) {
  std::unique_ptr<SqlTreeStore> store;
  if (config.engine == "sqlite") store = SqliteStore::Open(config, error);
  else if (config.engine == "postgres") store = PostgresStore::Open(config, error);
  else error = "unknown store \"" + config.engine + "\"; use sqlite or postgres";
  if (store) store->SetRecordQuota(config.recordQuotaBytes);
  return store;
}

}  // namespace zirh::server
