// SQLite engine of the store: schema, reads on a reader pool, writes on the single writer.
#include "backend/sqlite_store.h"

#include <sqlite3.h>

#include "backend/store_error.h"

namespace zirh::server {

namespace {

constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS node (path TEXT PRIMARY KEY, kind INTEGER NOT NULL, num INTEGER, txt TEXT) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS account (uid TEXT PRIMARY KEY, email TEXT NOT NULL UNIQUE, password_hash TEXT NOT NULL,
                                    display_name TEXT NOT NULL DEFAULT '');
CREATE TABLE IF NOT EXISTS session (token_hash TEXT PRIMARY KEY, uid TEXT NOT NULL, expires_at INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS session_expiry ON session (expires_at);
)sql";

enum Kind : std::int64_t { kString = 0, kInteger = 1, kBoolean = 2 };

TreeValue ValueOf(const SqliteConnection::Statement& row, int kindColumn) {
  switch (row.Int(kindColumn)) {
    case kInteger: return static_cast<std::int32_t>(row.Int(kindColumn + 1));
    case kBoolean: return row.Int(kindColumn + 1) != 0;
    default: return row.Text(kindColumn + 2);
  }
}

void BindValue(SqliteConnection::Statement& stmt, int first, const TreeValue& value) {
  if (const auto* text = std::get_if<std::string>(&value)) {
    stmt.Bind(first, std::int64_t{kString}).BindNull(first + 1).Bind(first + 2, *text);
  } else if (const auto* integer = std::get_if<std::int32_t>(&value)) {
    stmt.Bind(first, std::int64_t{kInteger}).Bind(first + 1, std::int64_t{*integer}).BindNull(first + 2);
  } else {
    stmt.Bind(first, std::int64_t{kBoolean}).Bind(first + 1, std::int64_t{std::get<bool>(value) ? 1 : 0}).BindNull(first + 2);
  }
}

class SqliteTransaction : public TreeTransaction {
 public:
  explicit SqliteTransaction(SqliteConnection& db) : db_(db) {}

  std::optional<TreeValue> Get(const std::string& path) override {
    auto stmt = db_.Prepare("SELECT kind, num, txt FROM node WHERE path = ?1");
    stmt.Bind(1, path);
    if (!stmt.Step()) return std::nullopt;
    return ValueOf(stmt, 0);
  }
  bool HasDescendants(const std::string& path) override {
    auto stmt = db_.Prepare("SELECT 1 FROM node WHERE path >= ?1 AND path < ?2 LIMIT 1");
    stmt.Bind(1, TreePath::DescendantLow(path)).Bind(2, TreePath::DescendantHigh(path));
    return stmt.Step();
  }
  void DeleteSubtree(const std::string& path) override {
    DeleteLeaf(path);
    auto stmt = db_.Prepare("DELETE FROM node WHERE path >= ?1 AND path < ?2");
    stmt.Bind(1, TreePath::DescendantLow(path)).Bind(2, TreePath::DescendantHigh(path)).Run();
  }
  void DeleteLeaf(const std::string& path) override {
    auto stmt = db_.Prepare("DELETE FROM node WHERE path = ?1");
    stmt.Bind(1, path).Run();
  }
  void Put(const std::string& path, const TreeValue& value) override {
    auto stmt = db_.Prepare("INSERT OR REPLACE INTO node (path, kind, num, txt) VALUES (?1, ?2, ?3, ?4)");
    stmt.Bind(1, path);
    BindValue(stmt, 2, value);
    stmt.Run();
  }
  std::int64_t SubtreeBytes(const std::string& path) override {
    // length() of TEXT counts characters; cast to BLOB it counts bytes.
    auto stmt = db_.Prepare(
        "SELECT COALESCE(SUM(length(CAST(path AS BLOB)) - ?3 + COALESCE(length(CAST(txt AS BLOB)), 8)), 0) FROM node "
        "WHERE path = ?4 OR (path >= ?1 AND path < ?2)");
    stmt.Bind(1, TreePath::DescendantLow(path)).Bind(2, TreePath::DescendantHigh(path));
    stmt.Bind(3, static_cast<std::int64_t>(path.size())).Bind(4, path);
    stmt.Step();
    return stmt.Int(0);
  }

 private:
  SqliteConnection& db_;
};

}  // namespace

// A reader connection borrowed from the pool and handed back when it goes out of scope.
class SqliteStore::Reader {
 public:
  Reader(SqliteStore& store, std::unique_ptr<SqliteConnection> db) : store_(store), db_(std::move(db)) {}
  Reader(Reader&& other) noexcept : store_(other.store_), db_(std::move(other.db_)) {}
  ~Reader() {
    if (!db_) return;
    std::lock_guard lock(store_.readersMutex_);
    store_.idleReaders_.push_back(std::move(db_));
    store_.readerFree_.notify_one();
  }
  SqliteConnection* operator->() { return db_.get(); }

 private:
  SqliteStore& store_;
  std::unique_ptr<SqliteConnection> db_;
};

std::unique_ptr<SqliteStore> SqliteStore::Open(const StoreConfig& config, std::string& error) {
  if (config.sqliteSynchronous != "full" && config.sqliteSynchronous != "normal") {
    error = "sqlite synchronous must be \"full\" or \"normal\", not \"" + config.sqliteSynchronous + "\"";
    return nullptr;
  }
  auto store = std::unique_ptr<SqliteStore>(new SqliteStore());
  store->path_ = config.sqlitePath;
  if (!store->writer_.Open(config.sqlitePath, true, error)) return nullptr;
  try {
    store->writer_.Exec("PRAGMA journal_mode = WAL");
    store->writer_.Exec("PRAGMA synchronous = " + config.sqliteSynchronous);
    store->writer_.Exec(kSchema);
    int readers = config.connections < 1 ? 1 : config.connections;
    for (int i = 0; i < readers; ++i) {
      auto reader = std::make_unique<SqliteConnection>();
      if (!reader->Open(config.sqlitePath, false, error)) return nullptr;
      reader->Exec("PRAGMA query_only = 1");
      store->idleReaders_.push_back(std::move(reader));
    }
  } catch (const StoreError& e) {
    error = std::string("cannot prepare SQLite database ") + config.sqlitePath + ": " + e.what();
    return nullptr;
  }
  return store;
}

SqliteStore::Reader SqliteStore::AcquireReader() {
  std::unique_lock lock(readersMutex_);
  readerFree_.wait(lock, [&] { return !idleReaders_.empty(); });
  auto db = std::move(idleReaders_.back());
  idleReaders_.pop_back();
  return Reader(*this, std::move(db));
}

std::vector<TreeLeaf> SqliteStore::ReadLeaves(const TreePath& path) {
  Reader reader = AcquireReader();
  std::vector<TreeLeaf> leaves;
  // One read transaction, so the leaf test and the range scan see the same state.
  reader->Exec("BEGIN");
  try {
    if (path.IsRoot()) {
      auto stmt = reader->Prepare("SELECT path, kind, num, txt FROM node ORDER BY path");
      while (stmt.Step()) leaves.push_back({stmt.Text(0), ValueOf(stmt, 1)});
    } else {
      auto leaf = reader->Prepare("SELECT kind, num, txt FROM node WHERE path = ?1");
      leaf.Bind(1, path.Text());
      if (leaf.Step()) {
        leaves.push_back({path.Text(), ValueOf(leaf, 0)});
      } else {
        auto stmt = reader->Prepare("SELECT path, kind, num, txt FROM node WHERE path >= ?1 AND path < ?2 ORDER BY path");
        stmt.Bind(1, TreePath::DescendantLow(path.Text())).Bind(2, TreePath::DescendantHigh(path.Text()));
        while (stmt.Step()) leaves.push_back({stmt.Text(0), ValueOf(stmt, 1)});
      }
    }
  } catch (...) {
    reader->Exec("ROLLBACK");
    throw;
  }
  reader->Exec("COMMIT");
  return leaves;
}

std::vector<TreeLeaf> SqliteStore::ReadOrderedLeaves(const TreePath& path, const TreePath&, const ChildLimit&) {
  return ReadLeaves(path);
}

void SqliteStore::RunWrite(const std::vector<const TreePath*>&, const std::function<void(TreeTransaction&)>& body) {
  std::lock_guard lock(writeMutex_);
  writer_.Exec("BEGIN IMMEDIATE");
  try {
    SqliteTransaction txn(writer_);
    body(txn);
    writer_.Exec("COMMIT");
  } catch (...) {
    if (!sqlite3_get_autocommit(writer_.Handle())) writer_.Exec("ROLLBACK");
    throw;
  }
}

std::string SqliteStore::CheckIntegrity() {
  std::lock_guard lock(writeMutex_);
  {
    auto check = writer_.Prepare("PRAGMA integrity_check");
    std::string problems;
    while (check.Step()) {
      if (check.Text(0) != "ok") problems += check.Text(0) + "\n";
    }
    if (!problems.empty()) return "sqlite integrity check: " + problems;
  }
  auto nested = writer_.Prepare(
      "SELECT a.path FROM node a WHERE EXISTS (SELECT 1 FROM node b WHERE b.path >= a.path || '/' AND b.path < a.path || '0') LIMIT 1");
  if (nested.Step()) return "the leaf " + nested.Text(0) + " has leaves under it";
  auto badValue = writer_.Prepare(
      "SELECT path FROM node WHERE NOT ((kind = 0 AND txt IS NOT NULL) OR (kind = 1 AND num BETWEEN -2147483648 AND 2147483647)"
      " OR (kind = 2 AND num IN (0, 1))) LIMIT 1");
  if (badValue.Step()) return "the leaf " + badValue.Text(0) + " holds a malformed value";
  return {};
}

bool SqliteStore::Ping() {
  try {
    Reader reader = AcquireReader();
    auto stmt = reader->Prepare("SELECT 1");
    return stmt.Step();
  } catch (const StoreError&) {
    return false;
  }
}

bool SqliteStore::CreateAccount(const AccountRecord& account) {
  std::lock_guard lock(writeMutex_);
  auto taken = writer_.Prepare("SELECT 1 FROM account WHERE email = ?1");
  taken.Bind(1, account.email);
  if (taken.Step()) return false;
  auto insert = writer_.Prepare("INSERT INTO account (uid, email, password_hash, display_name) VALUES (?1, ?2, ?3, ?4)");
  insert.Bind(1, account.uid).Bind(2, account.email).Bind(3, account.passwordHash).Bind(4, account.displayName).Run();
  return true;
}

std::optional<AccountRecord> SqliteStore::FindAccountWhere(const std::string& column, const std::string& value) {
  Reader reader = AcquireReader();
  auto stmt = reader->Prepare("SELECT uid, email, password_hash, display_name FROM account WHERE " + column + " = ?1");
  stmt.Bind(1, value);
  if (!stmt.Step()) return std::nullopt;
  return AccountRecord{stmt.Text(0), stmt.Text(1), stmt.Text(2), stmt.Text(3)};
}

std::optional<AccountRecord> SqliteStore::FindAccountByEmail(const std::string& email) { return FindAccountWhere("email", email); }
std::optional<AccountRecord> SqliteStore::FindAccount(const std::string& uid) { return FindAccountWhere("uid", uid); }

void SqliteStore::SetDisplayName(const std::string& uid, const std::string& displayName) {
  std::lock_guard lock(writeMutex_);
  auto stmt = writer_.Prepare("UPDATE account SET display_name = ?2 WHERE uid = ?1");
  stmt.Bind(1, uid).Bind(2, displayName).Run();
}

void SqliteStore::CreateSession(const std::string& tokenHash, const SessionRecord& session) {
  std::lock_guard lock(writeMutex_);
  auto stmt = writer_.Prepare("INSERT INTO session (token_hash, uid, expires_at) VALUES (?1, ?2, ?3)");
  stmt.Bind(1, tokenHash).Bind(2, session.uid).Bind(3, session.expiresAtMs).Run();
}

std::optional<SessionRecord> SqliteStore::FindSession(const std::string& tokenHash) {
  Reader reader = AcquireReader();
  auto stmt = reader->Prepare("SELECT uid, expires_at FROM session WHERE token_hash = ?1");
  stmt.Bind(1, tokenHash);
  if (!stmt.Step()) return std::nullopt;
  return SessionRecord{stmt.Text(0), stmt.Int(1)};
}

void SqliteStore::DeleteSession(const std::string& tokenHash) {
  std::lock_guard lock(writeMutex_);
  auto stmt = writer_.Prepare("DELETE FROM session WHERE token_hash = ?1");
  stmt.Bind(1, tokenHash).Run();
}

void SqliteStore::DeleteExpiredSessions(std::int64_t nowMs) {
  std::lock_guard lock(writeMutex_);
  auto stmt = writer_.Prepare("DELETE FROM session WHERE expires_at <= ?1");
  stmt.Bind(1, nowMs).Run();
}

}  // namespace zirh::server
