// PostgreSQL engine of the store: the same tables as SQLite, with record locks for writers.
#include "backend/postgres_store.h"

#include <libpq-fe.h>

#include <algorithm>
#include <map>

#include "backend/store_error.h"

namespace zirh::server {

namespace {

constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS node (path text COLLATE "C" PRIMARY KEY, kind smallint NOT NULL, num bigint, txt text);
CREATE TABLE IF NOT EXISTS account (uid text PRIMARY KEY, email text NOT NULL UNIQUE, password_hash text NOT NULL,
                                    display_name text NOT NULL DEFAULT '');
CREATE TABLE IF NOT EXISTS session (token_hash text PRIMARY KEY, uid text NOT NULL, expires_at bigint NOT NULL);
CREATE INDEX IF NOT EXISTS session_expiry ON session (expires_at);
)sql";

// Ordered queries with a limit read children from these indexes: a leaf or an object by its last
// key and depth, then (leaves) by the query's rank of its value, then by key. Swapping '/' for
// chr(1) makes path order agree with key order ("a" < "a-b" although "a/" > "a-").
#define ZIRH_TAIL "reverse(split_part(reverse(path), '/', 1))"
#define ZIRH_SLASHES "(length(path) - length(replace(path, '/', '')))"
#define ZIRH_TIE "replace(path, '/', chr(1))"
#define ZIRH_RANK "(CASE kind WHEN 2 THEN 1 WHEN 1 THEN 2 ELSE 3 END)"

constexpr const char* kSortSchema =
    "CREATE TABLE IF NOT EXISTS branch (path text COLLATE \"C\" PRIMARY KEY);"
    "CREATE INDEX IF NOT EXISTS node_sort ON node ((" ZIRH_TAIL "), (" ZIRH_SLASHES "), (" ZIRH_RANK "), num, (txt COLLATE \"C\"), (" ZIRH_TIE "));"
    "CREATE INDEX IF NOT EXISTS branch_sort ON branch ((" ZIRH_TAIL "), (" ZIRH_SLASHES "), (" ZIRH_TIE "));"
    // The children of one object in key order: its leaves and objects one level down.
    "CREATE INDEX IF NOT EXISTS node_depth ON node ((" ZIRH_SLASHES "), path);"
    "CREATE INDEX IF NOT EXISTS branch_depth ON branch ((" ZIRH_SLASHES "), path);";

#define ZIRH_SORTED_VALUES(order)                                                                                   \
  "SELECT path FROM node WHERE " ZIRH_TAIL " = $1 AND " ZIRH_SLASHES " = $2::int AND path >= $3 AND path < $4"    \
  " ORDER BY " ZIRH_RANK " " order ", num " order ", txt COLLATE \"C\" " order ", " ZIRH_TIE " " order                \
  " LIMIT $5::bigint OFFSET $6::bigint"
#define ZIRH_SORTED_BRANCHES(order)                                                                                 \
  "SELECT path FROM branch WHERE " ZIRH_TAIL " = $1 AND " ZIRH_SLASHES " = $2::int AND path >= $3 AND path < $4"  \
  " ORDER BY " ZIRH_TIE " " order " LIMIT $5::bigint OFFSET $6::bigint"

constexpr const char* kGreatestValues = ZIRH_SORTED_VALUES("DESC");
constexpr const char* kLeastValues = ZIRH_SORTED_VALUES("ASC");
constexpr const char* kLastBranches = ZIRH_SORTED_BRANCHES("DESC");
constexpr const char* kFirstBranches = ZIRH_SORTED_BRANCHES("ASC");

// Children of the object at depth $1 in [$2, $3): the objects without a leaf or an object at
// their path and $4 below it, and the leaves (a value has nothing under it). Two queries, each
// walking its index in order: over their union the planner hashes every node instead.
#define ZIRH_OBJECTS_LACKING(order)                                                                   \
  "SELECT path FROM branch WHERE " ZIRH_SLASHES " = $1::int AND path >= $2 AND path < $3"            \
  " AND NOT EXISTS (SELECT 1 FROM node AS below WHERE below.path = branch.path || $4)"               \
  " AND NOT EXISTS (SELECT 1 FROM branch AS below WHERE below.path = branch.path || $4)"             \
  " ORDER BY path " order " LIMIT $5::bigint"
#define ZIRH_VALUE_CHILDREN(order) \
  "SELECT path FROM node WHERE " ZIRH_SLASHES " = $1::int AND path >= $2 AND path < $3 ORDER BY path " order " LIMIT $4::bigint"

constexpr const char* kFirstObjectsLacking = ZIRH_OBJECTS_LACKING("ASC");
constexpr const char* kLastObjectsLacking = ZIRH_OBJECTS_LACKING("DESC");
constexpr const char* kFirstValueChildren = ZIRH_VALUE_CHILDREN("ASC");
constexpr const char* kLastValueChildren = ZIRH_VALUE_CHILDREN("DESC");

// All children less those holding the value: counting index entries is far cheaper than probing
// each child. A one-key sort child is the only node of its last key at its depth below a child;
// one further down must also end in the whole of $4.
#define ZIRH_BELOW "(length($4) = length($5) + 1 OR right(path, length($4)) = $4)"
constexpr const char* kCountLacking =
    "SELECT (SELECT count(*) FROM branch WHERE " ZIRH_SLASHES " = $1::int AND path >= $2 AND path < $3)"
    " + (SELECT count(*) FROM node WHERE " ZIRH_SLASHES " = $1::int AND path >= $2 AND path < $3)"
    " - (SELECT count(*) FROM node WHERE " ZIRH_TAIL " = $5 AND " ZIRH_SLASHES " = $6::int AND path >= $2 AND path < $3"
    " AND " ZIRH_BELOW ")"
    " - (SELECT count(*) FROM branch WHERE " ZIRH_TAIL " = $5 AND " ZIRH_SLASHES " = $6::int AND path >= $2 AND path < $3"
    " AND " ZIRH_BELOW ")";

#undef ZIRH_SORTED_VALUES
#undef ZIRH_SORTED_BRANCHES
#undef ZIRH_OBJECTS_LACKING
#undef ZIRH_VALUE_CHILDREN
#undef ZIRH_BELOW
#undef ZIRH_TAIL
#undef ZIRH_SLASHES
#undef ZIRH_TIE
#undef ZIRH_RANK

// Owns one PGresult and checks its status.
class Result {
 public:
  Result(pg_conn* conn, PGresult* result, const char* what) : result_(result) {
    ExecStatusType status = PQresultStatus(result_);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
      std::string message = PQresultErrorMessage(result_);
      PQclear(result_);
      result_ = nullptr;
      if (message.empty()) message = PQerrorMessage(conn);
      throw StoreError(StoreError::Kind::Unavailable, std::string("postgres: ") + what + ": " + message);
    }
  }
  Result(const Result&) = delete;
  ~Result() { PQclear(result_); }
  int Rows() const { return PQntuples(result_); }
  bool IsNull(int row, int column) const { return PQgetisnull(result_, row, column); }
  std::string Text(int row, int column) const { return std::string(PQgetvalue(result_, row, column), PQgetlength(result_, row, column)); }
  std::int64_t Int(int row, int column) const { return std::stoll(PQgetvalue(result_, row, column)); }

 private:
  PGresult* result_;
};

Result Exec(pg_conn* conn, const char* sql, std::initializer_list<const std::string*> params = {}) {
  // Without parameters the simple protocol runs, which also takes several statements at once.
  if (params.size() == 0) return Result(conn, PQexec(conn, sql), sql);
  std::vector<const char*> values;
  std::vector<int> lengths;
  for (const std::string* p : params) {
    values.push_back(p ? p->c_str() : nullptr);
    lengths.push_back(p ? static_cast<int>(p->size()) : 0);
  }
  PGresult* result = PQexecParams(conn, sql, static_cast<int>(values.size()), nullptr, values.data(), lengths.data(), nullptr, 0);
  return Result(conn, result, sql);
}

enum Kind { kString = 0, kInteger = 1, kBoolean = 2 };

TreeValue ValueOf(const Result& rows, int row, int kindColumn) {
  switch (rows.Int(row, kindColumn)) {
    case kInteger: return static_cast<std::int32_t>(rows.Int(row, kindColumn + 1));
    case kBoolean: return rows.Int(row, kindColumn + 1) != 0;
    default: return rows.Text(row, kindColumn + 2);
  }
}

class PostgresTransaction : public TreeTransaction {
 public:
  explicit PostgresTransaction(pg_conn* conn) : conn_(conn) {}

  std::optional<TreeValue> Get(const std::string& path) override {
    Result rows = Exec(conn_, "SELECT kind, num, txt FROM node WHERE path = $1", {&path});
    if (rows.Rows() == 0) return std::nullopt;
    return ValueOf(rows, 0, 0);
  }
  bool HasDescendants(const std::string& path) override {
    std::string low = TreePath::DescendantLow(path), high = TreePath::DescendantHigh(path);
    return Exec(conn_, "SELECT 1 FROM node WHERE path >= $1 AND path < $2 LIMIT 1", {&low, &high}).Rows() > 0;
  }
  void DeleteSubtree(const std::string& path) override {
    std::string low = TreePath::DescendantLow(path), high = TreePath::DescendantHigh(path);
    Exec(conn_, "DELETE FROM node WHERE path = $1 OR (path >= $2 AND path < $3)", {&path, &low, &high});
    Exec(conn_, "DELETE FROM branch WHERE path = $1 OR (path >= $2 AND path < $3)", {&path, &low, &high});
  }
  void PutBranches(const std::vector<std::string>& paths) override {
    for (const std::string& path : paths) Exec(conn_, "INSERT INTO branch (path) VALUES ($1) ON CONFLICT DO NOTHING", {&path});
  }
  void DeleteLeaf(const std::string& path) override { Exec(conn_, "DELETE FROM node WHERE path = $1", {&path}); }
  void Put(const std::string& path, const TreeValue& value) override {
    std::string kind, num;
    const std::string* txt = nullptr;
    if (const auto* text = std::get_if<std::string>(&value)) {
      kind = std::to_string(kString);
      txt = text;
    } else if (const auto* integer = std::get_if<std::int32_t>(&value)) {
      kind = std::to_string(kInteger);
      num = std::to_string(*integer);
    } else {
      kind = std::to_string(kBoolean);
      num = std::get<bool>(value) ? '1' : '0';  // one char: GCC 12 warns wrongly on the C-string form
    }
    Exec(conn_,
         "INSERT INTO node (path, kind, num, txt) VALUES ($1, $2, $3, $4) "
         "ON CONFLICT (path) DO UPDATE SET kind = EXCLUDED.kind, num = EXCLUDED.num, txt = EXCLUDED.txt",
         {&path, &kind, txt ? nullptr : &num, txt});
  }
  std::int64_t SubtreeBytes(const std::string& path) override {
    std::string low = TreePath::DescendantLow(path), high = TreePath::DescendantHigh(path), prefix = std::to_string(path.size());
    Result rows = Exec(conn_,
                       "SELECT COALESCE(SUM(octet_length(path) - $4::int + COALESCE(octet_length(txt), 8)), 0) FROM node "
                       "WHERE path = $1 OR (path >= $2 AND path < $3)",
                       {&path, &low, &high, &prefix});
    return rows.Int(0, 0);
  }

 private:
  pg_conn* conn_;
};

class PostgresReader : public TreeReader {
 public:
  explicit PostgresReader(pg_conn* conn) : conn_(conn) {}

  std::vector<TreeLeaf> Leaves(const std::string& text) override {
    std::vector<TreeLeaf> leaves;
    std::string low = TreePath::DescendantLow(text), high = TreePath::DescendantHigh(text);
    Result rows = text.empty() ? Exec(conn_, "SELECT path, kind, num, txt FROM node ORDER BY path")
                               : Exec(conn_,
                                      "SELECT path, kind, num, txt FROM node WHERE path = $1 OR (path >= $2 AND path < $3) "
                                      "ORDER BY path",
                                      {&text, &low, &high});
    leaves.reserve(static_cast<std::size_t>(rows.Rows()));
    for (int i = 0; i < rows.Rows(); ++i) leaves.push_back({rows.Text(i, 0), ValueOf(rows, i, 1)});
    // The leaf at the path and leaves under it cannot both exist; keep the leaf if they ever did.
    if (leaves.size() > 1) {
      auto exact = std::find_if(leaves.begin(), leaves.end(), [&](const TreeLeaf& l) { return l.path == text; });
      if (exact != leaves.end()) return {*exact};
    }
    return leaves;
  }
  // One round trip for them all: a top-100 board would otherwise wait for a hundred.
  std::vector<TreeLeaf> LeavesOfEach(const std::vector<std::string>& paths) override {
    std::string array = "{";
    for (const std::string& path : paths) array += (array.size() > 1 ? "," : "") + path;  // keys need no quoting
    array += "}";
    // The planner overestimates this join, and compiling it (JIT) would cost far more than running it.
    Exec(conn_, "SET LOCAL jit = off");
    // One range scan per path: from the path itself up to its last descendant, skipping keys
    // that merely start with it ("a-b" lies between "a" and "a/").
    Result rows = Exec(conn_,
                       "SELECT n.path, n.kind, n.num, n.txt FROM unnest($1::text[]) WITH ORDINALITY AS c(p, i) "
                       "JOIN node n ON n.path >= c.p AND n.path < c.p || '0' AND (n.path = c.p OR n.path >= c.p || '/') "
                       "ORDER BY c.i, n.path",
                       {&array});
    std::vector<TreeLeaf> leaves;
    leaves.reserve(static_cast<std::size_t>(rows.Rows()));
    for (int i = 0; i < rows.Rows(); ++i) leaves.push_back({rows.Text(i, 0), ValueOf(rows, i, 1)});
    return leaves;
  }
  std::vector<std::string> SortedValues(const SortScan& scan) override { return Scan(scan.fromLeast ? kLeastValues : kGreatestValues, scan); }
  std::vector<std::string> SortedBranches(const SortScan& scan) override {
    return Scan(scan.fromLeast ? kFirstBranches : kLastBranches, scan);
  }
  std::vector<std::string> ObjectsLacking(const LackingScan& scan) override {
    std::string slashes = std::to_string(scan.slashes), count = std::to_string(scan.count);
    return Paths(Exec(conn_, scan.fromLast ? kLastObjectsLacking : kFirstObjectsLacking, {&slashes, &scan.low, &scan.high, &scan.below, &count}));
  }
  std::vector<std::string> ValueChildren(const LackingScan& scan) override {
    std::string slashes = std::to_string(scan.slashes), count = std::to_string(scan.count);
    return Paths(Exec(conn_, scan.fromLast ? kLastValueChildren : kFirstValueChildren, {&slashes, &scan.low, &scan.high, &count}));
  }
  std::int64_t CountLacking(const LackingScan& scan) override {
    std::string slashes = std::to_string(scan.slashes), valueSlashes = std::to_string(scan.valueSlashes);
    return Exec(conn_, kCountLacking, {&slashes, &scan.low, &scan.high, &scan.below, &scan.tail, &valueSlashes}).Int(0, 0);
  }

 private:
  std::vector<std::string> Scan(const char* sql, const SortScan& scan) {
    std::string slashes = std::to_string(scan.slashes), count = std::to_string(scan.count), offset = std::to_string(scan.offset);
    return Paths(Exec(conn_, sql, {&scan.tail, &slashes, &scan.low, &scan.high, &count, &offset}));
  }
  static std::vector<std::string> Paths(const Result& rows) {
    std::vector<std::string> paths;
    for (int i = 0; i < rows.Rows(); ++i) paths.push_back(rows.Text(i, 0));
    return paths;
  }

  pg_conn* conn_;
};

// Writers lock the records they touch: shared on the first key and exclusive on the first two
// keys (exclusive on the first key alone for a one-key path). Two writes on one chain of paths
// then never run together, so no leaf can end up under another leaf.
std::vector<std::pair<std::string, bool>> LocksFor(const std::vector<const TreePath*>& paths) {
  std::map<std::string, bool> locks;  // key text -> exclusive
  for (const TreePath* path : paths) {
    const auto& keys = path->Keys();
    if (keys.size() == 1) {
      locks[keys[0]] = true;
    } else {
      locks.emplace(keys[0], false);
      locks[keys[0] + "/" + keys[1]] = true;
    }
  }
  return {locks.begin(), locks.end()};  // sorted, so every writer locks in the same order
}

// Fills the object table of a database written before it existed (inside the schema lock).
void FillBranches(pg_conn* conn) {
  Result any = Exec(conn, "SELECT EXISTS (SELECT 1 FROM branch), EXISTS (SELECT 1 FROM node WHERE position('/' in path) > 0)");
  if (any.Text(0, 0) == "t" || any.Text(0, 1) == "f") return;
  Exec(conn,
       "INSERT INTO branch (path) SELECT DISTINCT array_to_string((string_to_array(path, '/'))[1:n], '/') FROM node, "
       "generate_series(1, array_length(string_to_array(path, '/'), 1) - 1) AS n ON CONFLICT DO NOTHING");
}

}  // namespace

// A pooled connection, handed back when it goes out of scope; a broken one is reset first.
class PostgresStore::Connection {
 public:
  Connection(PostgresStore& store, pg_conn* conn) : store_(store), conn_(conn) {}
  Connection(Connection&& other) noexcept : store_(other.store_), conn_(std::exchange(other.conn_, nullptr)) {}
  ~Connection() {
    if (!conn_) return;
    if (PQstatus(conn_) != CONNECTION_OK) PQreset(conn_);
    if (PQtransactionStatus(conn_) != PQTRANS_IDLE) PQclear(PQexec(conn_, "ROLLBACK"));
    std::lock_guard lock(store_.poolMutex_);
    store_.idle_.push_back(conn_);
    store_.connectionFree_.notify_one();
  }
  pg_conn* get() const { return conn_; }

 private:
  PostgresStore& store_;
  pg_conn* conn_;
};

std::unique_ptr<PostgresStore> PostgresStore::Open(const StoreConfig& config, std::string& error) {
  if (config.postgresUrl.empty()) {
    error = "the postgres store needs a connection URL (--postgres-url or ZIRH_POSTGRES_URL)";
    return nullptr;
  }
  auto store = std::unique_ptr<PostgresStore>(new PostgresStore());
  store->url_ = config.postgresUrl;
  int count = config.connections < 1 ? 1 : config.connections;
  for (int i = 0; i < count; ++i) {
    pg_conn* conn = PQconnectdb(config.postgresUrl.c_str());
    if (PQstatus(conn) != CONNECTION_OK) {
      // libpq's message names the host and the cause; the URL itself may hold a password.
      error = std::string("cannot connect to PostgreSQL: ") + PQerrorMessage(conn);
      PQfinish(conn);
      return nullptr;
    }
    store->idle_.push_back(conn);
  }
  try {
    Connection conn = store->Acquire();
    Exec(conn.get(), "SET client_min_messages = warning");
    // Concurrent servers starting on one database must not race to create the tables.
    Exec(conn.get(), "SELECT pg_advisory_lock(4778001)");
    Exec(conn.get(), kSchema);
    Exec(conn.get(), kSortSchema);
    FillBranches(conn.get());
    Exec(conn.get(), "SELECT pg_advisory_unlock(4778001)");
  } catch (const StoreError& e) {
    error = std::string("cannot prepare the PostgreSQL tables: ") + e.what();
    return nullptr;
  }
  return store;
}

PostgresStore::~PostgresStore() {
  for (pg_conn* conn : idle_) PQfinish(conn);
}

PostgresStore::Connection PostgresStore::Acquire() {
  std::unique_lock lock(poolMutex_);
  connectionFree_.wait(lock, [&] { return !idle_.empty(); });
  pg_conn* conn = idle_.back();
  idle_.pop_back();
  return Connection(*this, conn);
}

void PostgresStore::RunRead(const std::function<void(TreeReader&)>& body) {
  Connection conn = Acquire();
  // One snapshot for every read of `body`.
  Exec(conn.get(), "BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");
  PostgresReader reader(conn.get());
  body(reader);
  Exec(conn.get(), "COMMIT");
}

void PostgresStore::RunWrite(const std::vector<const TreePath*>& paths, const std::function<void(TreeTransaction&)>& body) {
  Connection conn = Acquire();
  Exec(conn.get(), "BEGIN");
  try {
    for (const auto& [key, exclusive] : LocksFor(paths)) {
      Exec(conn.get(), exclusive ? "SELECT pg_advisory_xact_lock(hashtextextended($1, 0))"
                                 : "SELECT pg_advisory_xact_lock_shared(hashtextextended($1, 0))",
           {&key});
    }
    PostgresTransaction txn(conn.get());
    body(txn);
    Exec(conn.get(), "COMMIT");
  } catch (...) {
    PQclear(PQexec(conn.get(), "ROLLBACK"));
    throw;
  }
}

std::string PostgresStore::CheckIntegrity() {
  Connection conn = Acquire();
  return ShapeProblems("regexp_replace(node.path, '/[^/]*$', '')", [&](const std::string& sql) -> std::optional<std::string> {
    Result found = Exec(conn.get(), sql.c_str());
    if (found.Rows() == 0) return std::nullopt;
    return found.Text(0, 0);
  });
}

bool PostgresStore::Ping() {
  try {
    Connection conn = Acquire();
    return Exec(conn.get(), "SELECT 1").Rows() == 1;
  } catch (const StoreError&) {
    return false;
  }
}

bool PostgresStore::CreateAccount(const AccountRecord& account) {
  Connection conn = Acquire();
  Result rows = Exec(conn.get(),
                     "INSERT INTO account (uid, email, password_hash, display_name) VALUES ($1, $2, $3, $4) "
                     "ON CONFLICT (email) DO NOTHING RETURNING uid",
                     {&account.uid, &account.email, &account.passwordHash, &account.displayName});
  return rows.Rows() == 1;
}

std::optional<AccountRecord> PostgresStore::FindAccountWhere(const char* sql, const std::string& value) {
  Connection conn = Acquire();
  Result rows = Exec(conn.get(), sql, {&value});
  if (rows.Rows() == 0) return std::nullopt;
  return AccountRecord{rows.Text(0, 0), rows.Text(0, 1), rows.Text(0, 2), rows.Text(0, 3)};
}

std::optional<AccountRecord> PostgresStore::FindAccountByEmail(const std::string& email) {
  return FindAccountWhere("SELECT uid, email, password_hash, display_name FROM account WHERE email = $1", email);
}

std::optional<AccountRecord> PostgresStore::FindAccount(const std::string& uid) {
  return FindAccountWhere("SELECT uid, email, password_hash, display_name FROM account WHERE uid = $1", uid);
}

void PostgresStore::SetDisplayName(const std::string& uid, const std::string& displayName) {
  Connection conn = Acquire();
  Exec(conn.get(), "UPDATE account SET display_name = $2 WHERE uid = $1", {&uid, &displayName});
}

void PostgresStore::ReplacePasswordHash(const std::string& uid, const std::string& oldHash, const std::string& newHash) {
  Connection conn = Acquire();
  Exec(conn.get(), "UPDATE account SET password_hash = $3 WHERE uid = $1 AND password_hash = $2", {&uid, &oldHash, &newHash});
}

void PostgresStore::CreateSession(const std::string& tokenHash, const SessionRecord& session) {
  Connection conn = Acquire();
  std::string expires = std::to_string(session.expiresAtMs);
  Exec(conn.get(), "INSERT INTO session (token_hash, uid, expires_at) VALUES ($1, $2, $3)", {&tokenHash, &session.uid, &expires});
}

std::optional<SessionRecord> PostgresStore::FindSession(const std::string& tokenHash) {
  Connection conn = Acquire();
  Result rows = Exec(conn.get(), "SELECT uid, expires_at FROM session WHERE token_hash = $1", {&tokenHash});
  if (rows.Rows() == 0) return std::nullopt;
  return SessionRecord{rows.Text(0, 0), rows.Int(0, 1)};
}

void PostgresStore::DeleteSession(const std::string& tokenHash) {
  Connection conn = Acquire();
  Exec(conn.get(), "DELETE FROM session WHERE token_hash = $1", {&tokenHash});
}

void PostgresStore::DeleteExpiredSessions(std::int64_t nowMs) {
  Connection conn = Acquire();
  std::string now = std::to_string(nowMs);
  Exec(conn.get(), "DELETE FROM session WHERE expires_at <= $1", {&now});
}

}  // namespace zirh::server
