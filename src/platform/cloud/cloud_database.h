// The cloud database: references into the JSON tree, snapshot reads, writes of strings,
// integers and booleans, atomic adds, multi-path updates (with conditional adds) and children
// ordered by a child, whole or limited to either end.
#pragma once

#include <cstdint>
#include <concepts>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "platform/cloud/task.h"
#include "platform/cloud/data_snapshot.h"

namespace zirh {

class CloudClient;

using DatabaseValue = std::variant<std::string, std::int32_t, bool>;

// An add inside an all-or-nothing update; the whole update is refused when the result would fall below `floor`.
struct DatabaseAdd {
  std::int32_t amount = 0;
  std::optional<std::int32_t> floor;
};
using DatabaseWrite = std::variant<std::string, std::int32_t, bool, DatabaseAdd>;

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
  // The n greatest in the query's order (a top-n board), still ascending; the server reads only those.
  DatabaseQuery LimitToLast(int n) const;
  // The n least in the query's order.
  DatabaseQuery LimitToFirst(int n) const;

 private:
  enum class End { First, Last };
  DatabaseQuery Limited(End end, int n) const;

  DatabaseReference node_;
  std::shared_ptr<CloudClient> client_;
  std::string childKey_;
  std::optional<std::pair<End, int>> limit_;
};

class CloudDatabase {
 public:
  explicit CloudDatabase(std::shared_ptr<CloudClient> client) : client_(std::move(client)) {}
  DatabaseReference Root() const { return DatabaseReference(client_, ""); }
  // Writes or adds at every path (from the root) in one step: all of them or none. An add with a
  // floor that the result would fall below fails the whole update with CloudError::BelowFloor.
  TaskPtr<Unit> UpdateChildren(std::vector<std::pair<std::string, DatabaseWrite>> writes) const;
  // Plain values only, as callers built them before adds could be part of an update.
  template <std::same_as<DatabaseValue> V>
  TaskPtr<Unit> UpdateChildren(std::vector<std::pair<std::string, V>> writes) const {
    std::vector<std::pair<std::string, DatabaseWrite>> widened;
    widened.reserve(writes.size());
    for (auto& [path, value] : writes) {
      widened.emplace_back(std::move(path), std::visit([](auto& v) -> DatabaseWrite { return std::move(v); }, value));
    }
    return UpdateChildren(std::move(widened));
  }

 private:
  std::shared_ptr<CloudClient> client_;
};

}  // namespace zirh
