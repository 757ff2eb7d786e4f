// A thin owner of one SQLite connection with cached prepared statements.
#pragma once

#include <cstdint>
#include <map>
#include <string>

struct sqlite3;
struct sqlite3_stmt;

namespace zirh::server {

class SqliteConnection {
 public:
  // A prepared statement in use; resets itself and clears its bindings when it goes out of scope.
  class Statement {
   public:
    Statement(sqlite3* db, sqlite3_stmt* stmt) : db_(db), stmt_(stmt) {}
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement();

    Statement& Bind(int index, const std::string& text);
    Statement& Bind(int index, std::int64_t number);
    Statement& BindNull(int index);
    // Steps once: true while a row is ready; throws StoreError on failure.
    bool Step();
    void Run() { while (Step()) {} }

    bool IsNull(int column) const;
    std::int64_t Int(int column) const;
    std::string Text(int column) const;

   private:
    sqlite3* db_;
    sqlite3_stmt* stmt_;
  };

  SqliteConnection() = default;
  SqliteConnection(const SqliteConnection&) = delete;
  SqliteConnection& operator=(const SqliteConnection&) = delete;
  ~SqliteConnection();

  // Opens (creating when asked) the file; on failure returns false and says why.
  bool Open(const std::string& path, bool create, std::string& error);
  void Exec(const std::string& sql);
  Statement Prepare(const std::string& sql);
  sqlite3* Handle() const { return db_; }

 private:
  sqlite3* db_ = nullptr;
  std::map<std::string, sqlite3_stmt*> cache_;
};

}  // namespace zirh::server
