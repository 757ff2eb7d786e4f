// SQLite connection and statement helpers that turn failures into StoreError.
#include "backend/sqlite_connection.h"

#include <sqlite3.h>

#include "backend/store_error.h"

namespace zirh::server {

namespace {

// Wraps one SQLite connection and turns the result codes checked here into StoreError of kind
// Unavailable, except that Open reports failure by returning false with a message. Prepare
// compiles each SQL text once and keeps it in cache_, then lends it out as a Statement that is
// bound, stepped and reset on destruction. The connection owns the compiled statements, so a
// Statement must not outlive it.
[[noreturn]] void Fail(sqlite3* db, const std::string& what) {
  throw StoreError(StoreError::Kind::Unavailable, "sqlite: " + what + ": " + sqlite3_errmsg(db));
}

}  // namespace

SqliteConnection::Statement::~Statement() {
  // The result is ignored because sqlite3_reset only repeats the error of the last step, which
  // Step has already thrown.
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
}

SqliteConnection::Statement& SqliteConnection::Statement::Bind(int index, const std::string& text) {
  // SQLITE_TRANSIENT makes SQLite copy the bytes, so the caller's string may be gone before Step
  // runs.
  if (sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT) != SQLITE_OK) {
    Fail(db_, "bind");
  }
  return *this;
}

SqliteConnection::Statement& SqliteConnection::Statement::Bind(int index, std::int64_t number) {
  if (sqlite3_bind_int64(stmt_, index, number) != SQLITE_OK) Fail(db_, "bind");
  return *this;
}

SqliteConnection::Statement& SqliteConnection::Statement::BindNull(int index) {
  if (sqlite3_bind_null(stmt_, index) != SQLITE_OK) Fail(db_, "bind");
  return *this;
}

bool SqliteConnection::Statement::Step() {
  int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  Fail(db_, "step");
}

bool SqliteConnection::Statement::IsNull(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }
std::int64_t SqliteConnection::Statement::Int(int column) const { return sqlite3_column_int64(stmt_, column); }

std::string SqliteConnection::Statement::Text(int column) const {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
  // SQL NULL arrives as a null pointer and becomes an empty string; call IsNull to tell the two
  // apart.
  if (!text) return {};
  return std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)));
}

SqliteConnection::~SqliteConnection() {
  // Statements go first, because sqlite3_close refuses to close a connection that still has any.
  for (auto& [sql, stmt] : cache_) sqlite3_finalize(stmt);
  if (db_) sqlite3_close(db_);
}

bool SqliteConnection::Open(const std::string& path, bool create, std::string& error) {
  // NOMUTEX leaves out SQLite's own lock on the connection, so callers must keep it to one thread
  // at a time.
  int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (create ? SQLITE_OPEN_CREATE : 0);
  if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
    error = "cannot open SQLite database " + path + ": " + (db_ ? sqlite3_errmsg(db_) : "out of memory");
    return false;
  }
  sqlite3_busy_timeout(db_, 10000);
  sqlite3_extended_result_codes(db_, 1);
  return true;
}

void SqliteConnection::Exec(const std::string& sql) {
  char* message = nullptr;
  if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
    std::string text = message ? message : sqlite3_errmsg(db_);
    sqlite3_free(message);
    throw StoreError(StoreError::Kind::Unavailable, "sqlite: " + text + " (in: " + sql + ")");
  }
}

SqliteConnection::Statement SqliteConnection::Prepare(const std::string& sql) {
  // Equal SQL shares one compiled statement, so an earlier Statement of the same text must be gone
  // before this is called again, or the two would share bindings and position.
  auto found = cache_.find(sql);
  if (found == cache_.end()) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v3(db_, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK) {
      Fail(db_, "prepare " + sql);
    }
    found = cache_.emplace(sql, stmt).first;
  }
  return Statement(db_, found->second);
}

}  // namespace zirh::server
