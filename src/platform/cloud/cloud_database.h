// The cloud database: references into the JSON tree, snapshot reads, writes of strings,
// integers and booleans, atomic adds, multi-path updates and children ordered by a child.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "platform/cloud/task.h"
#include "platform/cloud/data_snapshot.h"

namespace zirh {

class CloudClient;

using DatabaseValue = std::variant<std::string, std::int32_t, bool>;

class DatabaseQuery;

class DatabaseReference {
 public:
  DatabaseReference(std::shared_ptr<CloudClient> client, std::string path) : client_(std::move(client)), path_(std::move(path)) {}

  // `key` may name several levels ("tanks/blue").
  DatabaseReference Child(const std::string& key) const;
  const std::string& Path() const { return path_; }
  // The last key of the path; "" for the root.
  std::string Key() const;

  TaskPtr<DataSnapshot> GetValue() const;
  TaskPtr<Unit> SetValue(const std::string& value) const { return Write(value); }
  TaskPtr<Unit> SetValue(const char* value) const { return Write(std::string(value)); }
  TaskPtr<Unit> SetValue(std::int32_t value) const { return Write(value); }
  TaskPtr<Unit> SetValue(bool value) const { return Write(value); }
  // Adds `amount` on the server in one step (nothing is lost to a concurrent add); the new value.
  TaskPtr<std::int32_t> Add(std::int32_t amount) const;
  // The children of this node ascending by the value of their child `childKey`.
  DatabaseQuery OrderByChild(std::string childKey) const;

 private:
  TaskPtr<Unit> Write(DatabaseValue value) const;

  std::shared_ptr<CloudClient> client_;
  std::string path_;
};

class DatabaseQuery {
 public:
  DatabaseQuery(DatabaseReference node, std::shared_ptr<CloudClient> client, std::string childKey)
      : node_(std::move(node)), client_(std::move(client)), childKey_(std::move(childKey)) {}
  // Children of the snapshot in the query's order: absent values first, ties by key.
  TaskPtr<DataSnapshot> GetValue() const;

 private:
  DatabaseReference node_;
  std::shared_ptr<CloudClient> client_;
  std::string childKey_;
};

class CloudDatabase {
 public:
  explicit CloudDatabase(std::shared_ptr<CloudClient> client) : client_(std::move(client)) {}
  DatabaseReference Root() const { return DatabaseReference(client_, ""); }
  // Writes every path (from the root) in one step: all of them or none.
  TaskPtr<Unit> UpdateChildren(std::vector<std::pair<std::string, DatabaseValue>> writes) const;

 private:
  std::shared_ptr<CloudClient> client_;
};

}  // namespace zirh
