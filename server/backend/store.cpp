// Opening the configured storage engine.
#include "backend/store.h"

#include "backend/postgres_store.h"
#include "backend/sqlite_store.h"

namespace zirh::server {

std::unique_ptr<Store> Store::Open(const StoreConfig& config, std::string& error) {
  if (config.engine == "sqlite") return SqliteStore::Open(config, error);
  if (config.engine == "postgres") return PostgresStore::Open(config, error);
  error = "unknown store \"" + config.engine + "\"; use sqlite or postgres";
  return nullptr;
}

}  // namespace zirh::server
