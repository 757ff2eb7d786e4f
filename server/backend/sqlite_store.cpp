// SQLite engine of the store: schema, reads on a reader pool, writes on the single writer.
#include "backend/sqlite_store.h"

#include <sqlite3.h>

#include "backend/store_error.h"

namespace zirh::server {

namespace {

// Keeps the tree in two tables, node for leaves and branch for objects, with expression indexes
// that serve ordered queries, and keeps accounts and sessions beside them. Tree writes queue up in
// RunWrite and reach the single writer_ connection in batches, while writeMutex_ keeps them apart
// from the account and session writes on that same connection. Reads borrow a connection from a
// pool and give it back on scope exit. Open has to finish the schema and FillBranches on the
// writer before it opens the readers.
constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS node (path TEXT PRIMARY KEY, kind INTEGER NOT NULL, num INTEGER, txt TEXT) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS account (uid TEXT PRIMARY KEY, email TEXT NOT NULL UNIQUE, password_hash TEXT NOT NULL,
                                    display_name TEXT NOT NULL DEFAULT '');
CREATE TABLE IF NOT EXISTS session (token_hash TEXT PRIMARY KEY, uid TEXT NOT NULL, expires_at INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS session_expiry ON session (expires_at);
)sql";

// Ordered queries with a limit read children from these indexes: a leaf or an object by its last
// key and depth, then (leaves) by the query's rank of its value, then by key. Swapping '/' for
// char(1) makes path order agree with key order ("a" < "a-b" although "a/" > "a-").
#define ZIRH_TAIL(p) "replace(" p ", rtrim(" p ", replace(" p ", '/', '')), '')"
// Depth as a number of slashes: "users/u1/name" has 13 characters, 11 without its slashes, so 2.
#define ZIRH_SLASHES(p) "(length(" p ") - length(replace(" p ", '/', '')))"
#define ZIRH_TIE(p) "replace(" p ", '/', char(1))"
// The literals are the Kind values below: booleans (2) rank 1, integers (1) rank 2, strings (0)
// rank 3. The rank is stored inside node_sort, and IF NOT EXISTS keeps an index that is already
// there, so a changed ranking needs that index rebuilt.
#define ZIRH_RANK "(CASE kind WHEN 2 THEN 1 WHEN 1 THEN 2 ELSE 3 END)"

// SQLite uses an expression index only when the query spells the expression the same way, which is
// why indexes and queries share the macros. The tail is found by trimming all characters but '/'
// from the right and removing what is left from the path: "a/b/c" trims to "a/b/", which leaves
// "c". A path without a slash trims to nothing and stays whole.
constexpr const char* kSortSchema =
    "CREATE TABLE IF NOT EXISTS branch (path TEXT PRIMARY KEY) WITHOUT ROWID;"
    "CREATE INDEX IF NOT EXISTS node_sort ON node (" ZIRH_TAIL("path") ", " ZIRH_SLASHES("path") ", " ZIRH_RANK ", num, txt, " ZIRH_TIE("path") ");"
    "CREATE INDEX IF NOT EXISTS branch_sort ON branch (" ZIRH_TAIL("path") ", " ZIRH_SLASHES("path") ", " ZIRH_TIE("path") ");"
    // The children of one object in key order: its leaves and objects one level down.
    "CREATE INDEX IF NOT EXISTS node_depth ON node (" ZIRH_SLASHES("path") ", path);"
    "CREATE INDEX IF NOT EXISTS branch_depth ON branch (" ZIRH_SLASHES("path") ", path);";

// Tail and depth are fixed by equality, so the index already delivers the rest in order. Integers
// and booleans have a null txt and strings a null num, so within one rank just one of the two
// columns decides. All sort terms share one direction, which lets the same index be walked
// forwards or backwards. INDEXED BY makes the prepare fail if the index cannot serve the query.
#define ZIRH_SORTED_VALUES(order)                                                                                          \
  "SELECT path FROM node INDEXED BY node_sort WHERE " ZIRH_TAIL("path") " = ?1 AND " ZIRH_SLASHES("path") " = ?2"         \
  " AND path >= ?3 AND path < ?4 ORDER BY " ZIRH_RANK " " order ", num " order ", txt " order ", " ZIRH_TIE("path") " " order \
  " LIMIT ?5 OFFSET ?6"
// Objects have no value to rank, so the key alone orders them. The parameters are numbered as in
// the value query, so Scan can bind both.
#define ZIRH_SORTED_BRANCHES(order)                                                                                  \
  "SELECT path FROM branch INDEXED BY branch_sort WHERE " ZIRH_TAIL("path") " = ?1 AND " ZIRH_SLASHES("path") " = ?2" \
  " AND path >= ?3 AND path < ?4 ORDER BY " ZIRH_TIE("path") " " order " LIMIT ?5 OFFSET ?6"

// A sort direction cannot be a bound parameter, so each direction has its own SQL text and its own
// cached statement.
constexpr const char* kGreatestValues = ZIRH_SORTED_VALUES("DESC");
constexpr const char* kLeastValues = ZIRH_SORTED_VALUES("ASC");
constexpr const char* kLastBranches = ZIRH_SORTED_BRANCHES("DESC");
constexpr const char* kFirstBranches = ZIRH_SORTED_BRANCHES("ASC");

// Children of the object at depth ?1 in [?2, ?3): the objects without a leaf or an object at
// their path and ?4 below it, and the leaves (a value has nothing under it). Two queries, each
// walking its index in order, are far cheaper than one over their union.
#define ZIRH_OBJECTS_LACKING(order)                                                                                     \
  "SELECT path FROM branch INDEXED BY branch_depth WHERE " ZIRH_SLASHES("path") " = ?1 AND path >= ?2 AND path < ?3"  \
  " AND NOT EXISTS (SELECT 1 FROM node AS below WHERE below.path = branch.path || ?4)"                                 \
  " AND NOT EXISTS (SELECT 1 FROM branch AS below WHERE below.path = branch.path || ?4) ORDER BY path " order " LIMIT ?5"
// ?4 does not occur here, yet it can still be bound because SQLite counts parameters up to the
// highest number, ?5. That lets Children bind both kinds of query alike.
#define ZIRH_VALUE_CHILDREN(order)                                                                                    \
  "SELECT path FROM node INDEXED BY node_depth WHERE " ZIRH_SLASHES("path") " = ?1 AND path >= ?2 AND path < ?3"     \
  " ORDER BY path " order " LIMIT ?5"

// Plain path order is enough here: siblings share everything up to their last key and nothing
// follows it, so no '/' can disturb the order of "a" and "a-b".
constexpr const char* kFirstObjectsLacking = ZIRH_OBJECTS_LACKING("ASC");
constexpr const char* kLastObjectsLacking = ZIRH_OBJECTS_LACKING("DESC");
constexpr const char* kFirstValueChildren = ZIRH_VALUE_CHILDREN("ASC");
constexpr const char* kLastValueChildren = ZIRH_VALUE_CHILDREN("DESC");

// All children less those holding the value: counting index entries is far cheaper than probing
// each child. A one-key sort child is the only node of its last key at its depth below a child;
// one further down must also end in the whole of ?4.
#define ZIRH_BELOW "(length(?4) = length(?5) + 1 OR substr(path, -length(?4)) = ?4)"
// With 5 objects and 2 leaves as children, 3 of the objects holding the value, the result is 5 + 2
// - 3 = 4. For ?4 "/score" and ?5 "score" the lengths are 6 and 5, so the suffix test is skipped;
// for "/stats/score" 12 is not 6, so the path must end in all of it. The value may be a leaf or an
// object, hence two subtractions.
constexpr const char* kCountLacking =
    "SELECT (SELECT count(*) FROM branch INDEXED BY branch_depth WHERE " ZIRH_SLASHES("path") " = ?1 AND path >= ?2 AND path < ?3)"
    " + (SELECT count(*) FROM node INDEXED BY node_depth WHERE " ZIRH_SLASHES("path") " = ?1 AND path >= ?2 AND path < ?3)"
    " - (SELECT count(*) FROM node INDEXED BY node_sort WHERE " ZIRH_TAIL("path") " = ?5 AND " ZIRH_SLASHES("path") " = ?6"
    " AND path >= ?2 AND path < ?3 AND " ZIRH_BELOW ")"
    " - (SELECT count(*) FROM branch INDEXED BY branch_sort WHERE " ZIRH_TAIL("path") " = ?5 AND " ZIRH_SLASHES("path") " = ?6"
    " AND path >= ?2 AND path < ?3 AND " ZIRH_BELOW ")";

#undef ZIRH_SORTED_VALUES
#undef ZIRH_SORTED_BRANCHES
#undef ZIRH_OBJECTS_LACKING
#undef ZIRH_VALUE_CHILDREN
#undef ZIRH_BELOW
#undef ZIRH_TAIL
#undef ZIRH_SLASHES
#undef ZIRH_TIE
#undef ZIRH_RANK

// These numbers are stored in node.kind and repeated in the rank expression, so existing rows
// depend on them.
enum Kind : std::int64_t { kString = 0, kInteger = 1, kBoolean = 2 };

// Expects kind, num and txt in three neighbouring columns starting at kindColumn. A kind other
// than integer or boolean is read as a string.
TreeValue ValueOf(const SqliteConnection::Statement& row, int kindColumn) {
  switch (row.Int(kindColumn)) {
    case kInteger: return static_cast<std::int32_t>(row.Int(kindColumn + 1));
    case kBoolean: return row.Int(kindColumn + 1) != 0;
    default: return row.Text(kindColumn + 2);
  }
}

// Fills three neighbouring parameters in the order kind, num, txt and sets the unused one to null.
// SubtreeBytes relies on that null to recognise values that are not strings.
void BindValue(SqliteConnection::Statement& stmt, int first, const TreeValue& value) {
  if (const auto* text = std::get_if<std::string>(&value)) {
    stmt.Bind(first, std::int64_t{kString}).BindNull(first + 1).Bind(first + 2, *text);
  } else if (const auto* integer = std::get_if<std::int32_t>(&value)) {
    stmt.Bind(first, std::int64_t{kInteger}).Bind(first + 1, std::int64_t{*integer}).BindNull(first + 2);
  } else {
    stmt.Bind(first, std::int64_t{kBoolean}).Bind(first + 1, std::int64_t{std::get<bool>(value) ? 1 : 0}).BindNull(first + 2);
  }
}

// Neither begins nor commits anything: CommitTogether or FillBranches must have a transaction open
// on the connection and decide how it ends.
class SqliteTransaction : public TreeTransaction {
 public:
  explicit SqliteTransaction(SqliteConnection& db) : db_(db) {}

  std::optional<TreeValue> Get(const std::string& path) override {
    auto stmt = db_.Prepare("SELECT kind, num, txt FROM node WHERE path = ?1");
    stmt.Bind(1, path);
    if (!stmt.Step()) return std::nullopt;
    return ValueOf(stmt, 0);
  }
  // Looks strictly below `path`; a leaf at `path` itself does not count.
  bool HasDescendants(const std::string& path) override {
    auto stmt = db_.Prepare("SELECT 1 FROM node WHERE path >= ?1 AND path < ?2 LIMIT 1");
    stmt.Bind(1, TreePath::DescendantLow(path)).Bind(2, TreePath::DescendantHigh(path));
    return stmt.Step();
  }
  void DeleteSubtree(const std::string& path) override {
    const std::string low = TreePath::DescendantLow(path), high = TreePath::DescendantHigh(path);
    // The descendant range leaves out `path` itself, so its leaf needs a delete of its own. The
    // branch delete below names `path` explicitly for the same reason.
    DeleteLeaf(path);
    auto leaves = db_.Prepare("DELETE FROM node WHERE path >= ?1 AND path < ?2");
    leaves.Bind(1, low).Bind(2, high).Run();
    auto branches = db_.Prepare("DELETE FROM branch WHERE path = ?1 OR (path >= ?2 AND path < ?3)");
    branches.Bind(1, path).Bind(2, low).Bind(3, high).Run();
  }
  void DeleteLeaf(const std::string& path) override {
    auto stmt = db_.Prepare("DELETE FROM node WHERE path = ?1");
    stmt.Bind(1, path).Run();
  }
  void Put(const std::string& path, const TreeValue& value) override {
    // REPLACE overwrites a leaf already at this path, even one of another kind. Leaves below it
    // and the branch rows of its ancestors are left to the other primitives.
    auto stmt = db_.Prepare("INSERT OR REPLACE INTO node (path, kind, num, txt) VALUES (?1, ?2, ?3, ?4)");
    stmt.Bind(1, path);
    BindValue(stmt, 2, value);
    stmt.Run();
  }
  void PutBranches(const std::vector<std::string>& paths) override {
    for (const std::string& path : paths) {
      // OR IGNORE makes repeated paths harmless. The statement lives inside the loop so that it is
      // reset before the next round prepares the same text.
      auto stmt = db_.Prepare("INSERT OR IGNORE INTO branch (path) VALUES (?1)");
      stmt.Bind(1, path).Run();
    }
  }
  // For "users/u1" (8 bytes), a leaf "users/u1/name" holding "Bob" counts 13 - 8 + 3 = 8 and an
  // integer at "users/u1/age" counts 12 - 8 + 8 = 12, so 20 together; the slash after the path is
  // included. An empty string adds 0 for its value, since only a null txt falls back to 8. No
  // leaves at all gives 0.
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

// Takes its consistent view from the read transaction that RunRead opens around it.
class SqliteReader : public TreeReader {
 public:
  explicit SqliteReader(SqliteConnection& db) : db_(db) {}

  std::vector<TreeLeaf> Leaves(const std::string& path) override {
    std::vector<TreeLeaf> leaves;
    if (path.empty()) {
      auto stmt = db_.Prepare("SELECT path, kind, num, txt FROM node ORDER BY path");
      while (stmt.Step()) leaves.push_back({stmt.Text(0), ValueOf(stmt, 1)});
      return leaves;
    }
    auto leaf = db_.Prepare("SELECT kind, num, txt FROM node WHERE path = ?1");
    leaf.Bind(1, path);
    // A leaf has nothing under it, so finding one ends the read without a range scan.
    if (leaf.Step()) {
      leaves.push_back({path, ValueOf(leaf, 0)});
      return leaves;
    }
    auto stmt = db_.Prepare("SELECT path, kind, num, txt FROM node WHERE path >= ?1 AND path < ?2 ORDER BY path");
    stmt.Bind(1, TreePath::DescendantLow(path)).Bind(2, TreePath::DescendantHigh(path));
    while (stmt.Step()) leaves.push_back({stmt.Text(0), ValueOf(stmt, 1)});
    return leaves;
  }
  // One range scan each: from the path itself up to its last descendant, skipping keys that
  // merely start with it ("a-b" lies between "a" and "a/").
  std::vector<TreeLeaf> LeavesOfEach(const std::vector<std::string>& paths) override {
    std::vector<TreeLeaf> leaves;
    // Results follow the order of `paths`; a path without leaves adds nothing and a repeated one
    // is read again.
    for (const std::string& path : paths) {
      auto stmt = db_.Prepare("SELECT path, kind, num, txt FROM node WHERE path >= ?1 AND path < ?2 AND (path = ?1 OR path >= ?3) ORDER BY path");
      stmt.Bind(1, path).Bind(2, TreePath::DescendantHigh(path)).Bind(3, TreePath::DescendantLow(path));
      while (stmt.Step()) leaves.push_back({stmt.Text(0), ValueOf(stmt, 1)});
    }
    return leaves;
  }
  std::vector<std::string> SortedValues(const SortScan& scan) override { return Scan(scan.fromLeast ? kLeastValues : kGreatestValues, scan); }
  std::vector<std::string> SortedBranches(const SortScan& scan) override {
    return Scan(scan.fromLeast ? kFirstBranches : kLastBranches, scan);
  }
  std::vector<std::string> ObjectsLacking(const LackingScan& scan) override {
    return Children(scan.fromLast ? kLastObjectsLacking : kFirstObjectsLacking, scan);
  }
  std::vector<std::string> ValueChildren(const LackingScan& scan) override {
    return Children(scan.fromLast ? kLastValueChildren : kFirstValueChildren, scan);
  }
  std::int64_t CountLacking(const LackingScan& scan) override {
    auto stmt = db_.Prepare(kCountLacking);
    stmt.Bind(1, scan.slashes).Bind(2, scan.low).Bind(3, scan.high).Bind(4, scan.below).Bind(5, scan.tail).Bind(6, scan.valueSlashes);
    stmt.Step();
    return stmt.Int(0);
  }

 private:
  // Serves value and object queries alike: ?5 is the page size and ?6 the number of rows to skip.
  std::vector<std::string> Scan(const char* sql, const SortScan& scan) {
    auto stmt = db_.Prepare(sql);
    stmt.Bind(1, scan.tail).Bind(2, scan.slashes).Bind(3, scan.low).Bind(4, scan.high).Bind(5, scan.count).Bind(6, scan.offset);
    return Paths(stmt);
  }
  // `tail` and `valueSlashes` are not bound here, because only CountLacking uses them.
  std::vector<std::string> Children(const char* sql, const LackingScan& scan) {
    auto stmt = db_.Prepare(sql);
    stmt.Bind(1, scan.slashes).Bind(2, scan.low).Bind(3, scan.high).Bind(4, scan.below).Bind(5, scan.count);
    return Paths(stmt);
  }
  static std::vector<std::string> Paths(SqliteConnection::Statement& stmt) {
    std::vector<std::string> paths;
    while (stmt.Step()) paths.push_back(stmt.Text(0));
    return paths;
  }

  SqliteConnection& db_;
};

}  // namespace

// A reader connection borrowed from the pool and handed back when it goes out of scope.
class SqliteStore::Reader {
 public:
  Reader(SqliteStore& store, std::unique_ptr<SqliteConnection> db) : store_(store), db_(std::move(db)) {}
  // The moved-from Reader is left with a null db_, so its destructor returns early and the
  // connection goes back to the pool just once.
  Reader(Reader&& other) noexcept : store_(other.store_), db_(std::move(other.db_)) {}
  ~Reader() {
    if (!db_) return;
    std::lock_guard lock(store_.readersMutex_);
    store_.idleReaders_.push_back(std::move(db_));
    store_.readerFree_.notify_one();
  }
  SqliteConnection* operator->() { return db_.get(); }
  SqliteConnection& operator*() { return *db_; }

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
  // The writer may create the file; the readers are opened without that flag and need it to exist
  // already.
  if (!store->writer_.Open(config.sqlitePath, true, error)) return nullptr;
  try {
    // In WAL mode readers keep reading their snapshot while the writer commits, which the separate
    // reader pool depends on.
    store->writer_.Exec("PRAGMA journal_mode = WAL");
    store->writer_.Exec("PRAGMA synchronous = " + config.sqliteSynchronous);
    store->writer_.Exec(kSchema);
    store->writer_.Exec(kSortSchema);
    // No lock is taken here, since no other thread can have the store before Open returns it.
    store->FillBranches();
    // Zero or a negative number becomes one reader, because AcquireReader would wait forever on an
    // empty pool.
    int readers = config.connections < 1 ? 1 : config.connections;
    for (int i = 0; i < readers; ++i) {
      auto reader = std::make_unique<SqliteConnection>();
      if (!reader->Open(config.sqlitePath, false, error)) return nullptr;
      // Makes SQLite reject any statement that would change the database through a reader.
      reader->Exec("PRAGMA query_only = 1");
      store->idleReaders_.push_back(std::move(reader));
    }
  } catch (const StoreError& e) {
    error = std::string("cannot prepare SQLite database ") + config.sqlitePath + ": " + e.what();
    return nullptr;
  }
  return store;
}

// Builds the branch table from the leaf paths when it is still empty although some leaf lies below
// an object. It works in one transaction, so a failure leaves the table empty and the next Open
// starts over.
void SqliteStore::FillBranches() {
  {
    // Each subquery gives null when it finds no row. A first column that is set means branch is
    // already filled; a null second column means no path has a slash and there are no objects to
    // record.
    auto any = writer_.Prepare("SELECT (SELECT 1 FROM branch LIMIT 1), (SELECT 1 FROM node WHERE instr(path, '/') > 0 LIMIT 1)");
    any.Step();
    if (!any.IsNull(0) || any.IsNull(1)) return;
  }
  writer_.Exec("BEGIN IMMEDIATE");
  try {
    SqliteTransaction txn(writer_);
    // The scan reads node while the loop writes only to branch, so the inserts do not disturb it.
    auto leaves = writer_.Prepare("SELECT path FROM node ORDER BY path");
    std::string error;
    while (leaves.Step()) {
      std::optional<TreePath> path = TreePath::Parse(leaves.Text(0), error);
      // Paths that do not parse are skipped. Neighbouring leaves share ancestors, and PutBranches
      // ignores the repeats.
      if (path) txn.PutBranches(path->AncestorTexts());
    }
    writer_.Exec("COMMIT");
  } catch (...) {
    // SQLite may already have rolled back by itself after a serious error. A second ROLLBACK would
    // then fail and hide the first exception.
    if (!sqlite3_get_autocommit(writer_.Handle())) writer_.Exec("ROLLBACK");
    throw;
  }
}

// Blocks without a time limit until a connection is idle. A thread that already holds a Reader
// must not ask for another: with a pool of one it would wait for itself.
SqliteStore::Reader SqliteStore::AcquireReader() {
  std::unique_lock lock(readersMutex_);
  readerFree_.wait(lock, [&] { return !idleReaders_.empty(); });
  auto db = std::move(idleReaders_.back());
  idleReaders_.pop_back();
  return Reader(*this, std::move(db));
}

void SqliteStore::RunRead(const std::function<void(TreeReader&)>& body) {
  Reader reader = AcquireReader();
  // One read transaction, so every read of `body` sees the same state.
  reader->Exec("BEGIN");
  try {
    SqliteReader primitives(*reader);
    body(primitives);
  } catch (...) {
    reader->Exec("ROLLBACK");
    throw;
  }
  reader->Exec("COMMIT");
}

// Group commit: a writer that finds no commit under way takes every write waiting (its own among
// them) into one durable transaction; writers arriving meanwhile wait for the next one. Each is
// acknowledged (returns) only after the commit that holds it, so a crash loses no acknowledged write.
void SqliteStore::RunWrite(const std::vector<const TreePath*>&, const std::function<void(TreeTransaction&)>& body) {
  // The queue holds a pointer to this local object, which stays valid because the function does
  // not return before `done` is set.
  PendingWrite mine{&body, nullptr, false};
  std::unique_lock lock(queueMutex_);
  queue_.push_back(&mine);
  while (!mine.done) {
    if (committing_) {
      committed_.wait(lock);
      continue;
    }
    // Say A commits alone while B and C queue up. When A finishes, one of them, say B, takes both
    // writes and commits them, and C wakes to find its own done. A body may therefore run on
    // another writer's thread, and it must not call RunWrite itself, which would wait for the
    // commit it is part of.
    committing_ = true;
    std::vector<PendingWrite*> batch(queue_.begin(), queue_.end());
    queue_.clear();
    // The queue is unlocked during the commit so that new writers can line up for the next batch.
    lock.unlock();
    // Failures come back in each write's `error`. An exception escaping from here would leave
    // committing_ set and the other writers waiting.
    CommitTogether(batch);
    lock.lock();
    committing_ = false;
    // Once `done` is set and the lock is released, the waiting owner may return and destroy its
    // PendingWrite, so the batch pointers must not be used after that.
    for (PendingWrite* write : batch) write->done = true;
    committed_.notify_all();
  }
  if (mine.error) std::rethrow_exception(mine.error);
}

// Runs the batch in one transaction with a savepoint around each write, so a body that throws
// undoes only its own changes while the others still commit.
void SqliteStore::CommitTogether(const std::vector<PendingWrite*>& batch) {
  std::lock_guard lock(writeMutex_);
  std::vector<PendingWrite*> written;  // in the open transaction, waiting for its commit
  try {
    SqliteTransaction txn(writer_);
    for (PendingWrite* write : batch) {
      // Opens the transaction for the first write, and again after the engine has rolled one back.
      // If B of A, B, C hits a full disk, A and B fail and C starts a new transaction.
      if (sqlite3_get_autocommit(writer_.Handle())) writer_.Prepare("BEGIN IMMEDIATE").Run();
      writer_.Prepare("SAVEPOINT one_write").Run();
      try {
        (*write->body)(txn);
        writer_.Prepare("RELEASE one_write").Run();
        written.push_back(write);
      } catch (...) {
        write->error = std::current_exception();
        if (sqlite3_get_autocommit(writer_.Handle())) {
          // The engine rolled the whole transaction back (disk full, I/O error): the writes
          // before this one are gone with it.
          for (PendingWrite* gone : written) gone->error = write->error;
          // These writes have their error now; only writes of a later transaction may be added
          // from here on.
          written.clear();
        } else {
          // ROLLBACK TO undoes the changes but keeps the savepoint open, so RELEASE has to remove
          // it before the next write sets its own.
          writer_.Prepare("ROLLBACK TO one_write").Run();
          writer_.Prepare("RELEASE one_write").Run();
        }
      }
    }
    // No transaction is open if the last write made the engine roll back, and a COMMIT would then
    // fail.
    if (!sqlite3_get_autocommit(writer_.Handle())) writer_.Prepare("COMMIT").Run();
  } catch (...) {
    try {
      if (!sqlite3_get_autocommit(writer_.Handle())) writer_.Exec("ROLLBACK");
    } catch (const StoreError&) {
      // The connection rolls back by itself when it cannot; the errors below say what failed.
    }
    // Nothing of this transaction stands: every write without an error of its own fails with it.
    for (PendingWrite* write : batch) {
      // A write whose own body failed keeps that more exact error.
      if (!write->error) write->error = std::current_exception();
    }
  }
}

// Holds the writer for the whole check, so no write from this store changes the tree between the
// queries. The shape is examined only if SQLite finds the file itself sound.
std::string SqliteStore::CheckIntegrity() {
  std::lock_guard lock(writeMutex_);
  {
    auto check = writer_.Prepare("PRAGMA integrity_check");
    std::string problems;
    while (check.Step()) {
      // A sound database answers with the single row "ok"; otherwise each row describes a problem.
      if (check.Text(0) != "ok") problems += check.Text(0) + "\n";
    }
    if (!problems.empty()) return "sqlite integrity check: " + problems;
  }
  // Trims the last key and then its slash: "users/u1/name" becomes "users/u1/" with length 9, and
  // the first 8 characters are "users/u1". A top-level path gives an empty parent.
  const char* parentOf = "substr(node.path, 1, length(rtrim(node.path, replace(node.path, '/', ''))) - 1)";
  return ShapeProblems(parentOf, [&](const std::string& sql) -> std::optional<std::string> {
    auto found = writer_.Prepare(sql);
    if (!found.Step()) return std::nullopt;
    return found.Text(0);
  });
}

// Goes through the pool like any other read, so it waits while all readers are busy.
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
  // The lock covers both the lookup and the insert, so two calls with the same email cannot both
  // find it free. A uid that already exists breaks the primary key and throws instead of returning
  // false.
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
  // A column name cannot be bound, so it is joined into the SQL and must be a fixed name, as in
  // the two callers below; the value is bound. `stmt` is declared after `reader`, so it is reset
  // before the connection returns to the pool.
  auto stmt = reader->Prepare("SELECT uid, email, password_hash, display_name FROM account WHERE " + column + " = ?1");
  stmt.Bind(1, value);
  if (!stmt.Step()) return std::nullopt;
  return AccountRecord{stmt.Text(0), stmt.Text(1), stmt.Text(2), stmt.Text(3)};
}

std::optional<AccountRecord> SqliteStore::FindAccountByEmail(const std::string& email) { return FindAccountWhere("email", email); }
std::optional<AccountRecord> SqliteStore::FindAccount(const std::string& uid) { return FindAccountWhere("uid", uid); }

void SqliteStore::SetDisplayName(const std::string& uid, const std::string& displayName) {
  std::lock_guard lock(writeMutex_);
  // An unknown uid matches no row and passes silently.
  auto stmt = writer_.Prepare("UPDATE account SET display_name = ?2 WHERE uid = ?1");
  stmt.Bind(1, uid).Bind(2, displayName).Run();
}

// Replaces the hash only while it is still `oldHash`. If another change got in first, no row
// matches and the newer hash stays, without the caller being told.
void SqliteStore::ReplacePasswordHash(const std::string& uid, const std::string& oldHash, const std::string& newHash) {
  std::lock_guard lock(writeMutex_);
  auto stmt = writer_.Prepare("UPDATE account SET password_hash = ?3 WHERE uid = ?1 AND password_hash = ?2");
  stmt.Bind(1, uid).Bind(2, oldHash).Bind(3, newHash).Run();
}

void SqliteStore::CreateSession(const std::string& tokenHash, const SessionRecord& session) {
  std::lock_guard lock(writeMutex_);
  // A token hash that is already stored breaks the primary key and throws; the existing session is
  // not overwritten.
  auto stmt = writer_.Prepare("INSERT INTO session (token_hash, uid, expires_at) VALUES (?1, ?2, ?3)");
  stmt.Bind(1, tokenHash).Bind(2, session.uid).Bind(3, session.expiresAtMs).Run();
}

// Does not look at the clock: a session past its time is returned until it is deleted, so the
// caller has to compare expiresAtMs.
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
  // The bound is inclusive: a session expiring at 1000 goes when nowMs is 1000. The session_expiry
  // index spares a scan of the whole table.
  auto stmt = writer_.Prepare("DELETE FROM session WHERE expires_at <= ?1");
  stmt.Bind(1, nowMs).Run();
}

}  // namespace zirh::server
