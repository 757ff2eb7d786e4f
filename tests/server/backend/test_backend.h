// Test support: temp dirs, the throwaway PostgreSQL cluster, store configs per engine, and an
// in-process backend on a loopback port with a small HTTP client.
#pragma once

#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <string>

#include <nlohmann/json.hpp>

#include "backend/backend.h"
#include "backend/store.h"
#include "tests/support/api_client.h"

namespace zirh::test {

enum class Engine { Sqlite, Postgres };

inline std::string EngineName(const testing::TestParamInfo<Engine>& info) {
  return info.param == Engine::Sqlite ? "Sqlite" : "Postgres";
}

inline std::string RandomSuffix() {
  static std::mutex mutex;
  static std::mt19937_64 rng{std::random_device{}()};
  std::lock_guard lock(mutex);
  return std::to_string(rng());
}

// A directory removed with the object.
class TempDir {
 public:
  TempDir() {
    path_ = std::filesystem::temp_directory_path() / ("zirh-test-" + RandomSuffix());
    std::filesystem::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// The throwaway cluster's URL. Under ctest the fixture started it and names the file holding the
// URL in ZIRH_PG_URL_FILE; run by hand, the first test that needs it starts one for the process.
class PostgresCluster {
 public:
  static const std::string& Url() {
    static PostgresCluster cluster;
    if (cluster.url_.empty()) ADD_FAILURE() << cluster.error_;
    return cluster.url_;
  }

 private:
  PostgresCluster() {
    if (const char* file = std::getenv("ZIRH_PG_URL_FILE")) {
      url_ = ReadLine(file);
      if (url_.empty()) error_ = std::string("the test PostgreSQL cluster did not start: no URL in ") + file +
                                 " (see the output of the backend_pg_start test)";
      return;
    }
    if (const char* url = std::getenv("ZIRH_TEST_POSTGRES_URL")) {
      url_ = url;
      return;
    }
    state_ = std::make_unique<TempDir>();
    std::string command = std::string(ZIRH_SOURCE_DIR) + "/scripts/pg-test-cluster start " + state_->Path().string();
    if (std::system(command.c_str()) != 0) {
      error_ = "scripts/pg-test-cluster could not start PostgreSQL; its output is above";
      return;
    }
    url_ = ReadLine((state_->Path() / "url").string());
    started_ = true;
  }
  ~PostgresCluster() {
    if (!started_) return;
    std::string command = std::string(ZIRH_SOURCE_DIR) + "/scripts/pg-test-cluster stop " + state_->Path().string() + " >/dev/null";
    [[maybe_unused]] int rc = std::system(command.c_str());
  }
  static std::string ReadLine(const std::string& file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
  }

  std::unique_ptr<TempDir> state_;
  std::string url_;
  std::string error_;
  bool started_ = false;
};

// A schema of its own per test, so tests can share the cluster and run in parallel.
class PostgresSchema {
 public:
  PostgresSchema() : name_("t" + RandomSuffix()) {
    const std::string& base = PostgresCluster::Url();
    if (base.empty()) return;
    if (Exec("CREATE SCHEMA " + name_)) url_ = base + "?options=-csearch_path%3D" + name_;
  }
  ~PostgresSchema() {
    if (!url_.empty()) Exec("DROP SCHEMA " + name_ + " CASCADE");
  }
  const std::string& Url() const { return url_; }

 private:
  bool Exec(const std::string& sql) {
    PGconn* conn = PQconnectdb(PostgresCluster::Url().c_str());
    bool ok = PQstatus(conn) == CONNECTION_OK;
    if (ok) {
      PGresult* result = PQexec(conn, ("SET client_min_messages = warning; " + sql).c_str());
      ok = PQresultStatus(result) == PGRES_COMMAND_OK;
      if (!ok) ADD_FAILURE() << sql << ": " << PQresultErrorMessage(result);
      PQclear(result);
    } else {
      ADD_FAILURE() << "cannot connect to the test PostgreSQL: " << PQerrorMessage(conn);
    }
    PQfinish(conn);
    return ok;
  }

  std::string name_;
  std::string url_;
};

// Where one engine keeps a test's data: a temp dir for SQLite, a fresh schema for PostgreSQL.
class TestStorage {
 public:
  explicit TestStorage(Engine engine) : engine_(engine) {
    if (engine == Engine::Postgres) schema_ = std::make_unique<PostgresSchema>();
  }
  server::StoreConfig Config() const {
    server::StoreConfig config;
    if (engine_ == Engine::Sqlite) {
      config.engine = "sqlite";
      config.sqlitePath = (dir_.Path() / "zirh.sqlite3").string();
    } else {
      config.engine = "postgres";
      config.postgresUrl = schema_->Url();
    }
    config.connections = 4;
    return config;
  }
  const TempDir& Dir() const { return dir_; }

  // Runs `sql` on the engine behind the store's back, to plant an old schema or a fault.
  void Exec(const std::string& sql) const {
    if (engine_ == Engine::Sqlite) {
      sqlite3* db = nullptr;
      char* error = nullptr;
      ASSERT_EQ(sqlite3_open(Config().sqlitePath.c_str(), &db), SQLITE_OK);
      EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << sql << ": " << (error ? error : "");
      sqlite3_free(error);
      sqlite3_close(db);
      return;
    }
    PGconn* conn = PQconnectdb(Config().postgresUrl.c_str());
    PGresult* result = PQexec(conn, ("SET client_min_messages = warning; " + sql).c_str());
    EXPECT_EQ(PQresultStatus(result), PGRES_COMMAND_OK) << sql << ": " << PQresultErrorMessage(result);
    PQclear(result);
    PQfinish(conn);
  }

 private:
  Engine engine_;
  TempDir dir_;
  std::unique_ptr<PostgresSchema> schema_;
};

inline std::unique_ptr<server::Store> OpenStore(const TestStorage& storage) {
  std::string error;
  auto store = server::Store::Open(storage.Config(), error);
  EXPECT_TRUE(store) << error;
  return store;
}

// A free loopback port of the given socket type, for servers started as separate processes.
inline int FreePort(int type) {
  int fd = ::socket(AF_INET, type, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  ::close(fd);
  return ntohs(addr.sin_port);
}

// A backend served in this process on a free loopback port.
class TestBackend {
 public:
  explicit TestBackend(Engine engine, std::int64_t sessionTtlSeconds = 3600)
      : TestBackend(engine, [&](server::BackendConfig& config) { config.sessionTtlSeconds = sessionTtlSeconds; }) {}
  // The defaults of zirh-server, with what `configure` changes (a shorter deadline, lower limits).
  TestBackend(Engine engine, const std::function<void(server::BackendConfig&)>& configure) : storage_(engine) {
    server::BackendConfig config;
    config.port = 0;
    config.store = storage_.Config();
    config.sessionTtlSeconds = 3600;
    config.gameVersion = "1.0";
    configure(config);
    backend_ = std::make_unique<server::Backend>(config);
    std::string error;
    started_ = backend_->Start(error);
    EXPECT_TRUE(started_) << error;
    if (started_) backend_->Serve();
  }
  bool Started() const { return started_; }
  int Port() const { return backend_->Port(); }
  server::Store& Store() { return backend_->GetStore(); }
  const TestStorage& Storage() const { return storage_; }
  ApiClient Client() const { return ApiClient(backend_->Port()); }

  // Creates an account and returns a client signed in to it, with its uid.
  ApiClient SignUp(const std::string& email, std::string* uid = nullptr) {
    ApiClient client = Client();
    Reply reply = client.Send("POST", "/v1/accounts", nlohmann::json{{"email", email}, {"password", "correct-horse"}});
    EXPECT_EQ(reply.status, 201) << reply.text;
    if (reply.status == 201) {
      client.SetToken(reply.body["token"]);
      if (uid) *uid = reply.body["uid"];
    }
    return client;
  }

 private:
  TestStorage storage_;
  std::unique_ptr<server::Backend> backend_;
  bool started_ = false;
};

}  // namespace zirh::test
