// Set, add and multi-path update in terms of the engine's transaction primitives.
#include "backend/sql_tree_store.h"

#include <algorithm>
#include <functional>
#include <iterator>
#include <limits>
#include <string_view>
#include <tuple>
#include <set>
#include <unordered_set>

#include "backend/store_error.h"

namespace zirh::server {

namespace {

void RequireNotRoot(const TreePath& path) {
  if (path.IsRoot()) throw StoreError(StoreError::Kind::Invalid, "the root of the tree cannot be written");
}

// The record a write lands in: its first two keys, or nothing for a one-key path.
std::optional<std::string> RecordOf(const TreePath& path) {
  if (path.Depth() < 2) return std::nullopt;
  // The record's text is where the path's text begins.
  return path.Text().substr(0, path.Keys()[0].size() + 1 + path.Keys()[1].size());
}

// The value a write that is not an add sets.
TreeValue ValueOf(const TreeWrite& write) {
  if (const auto* text = std::get_if<std::string>(&write)) return *text;
  if (const auto* integer = std::get_if<std::int32_t>(&write)) return *integer;
  return std::get<bool>(write);
}

}  // namespace

void SqlTreeStore::CheckQuota(TreeTransaction& txn, const std::vector<const TreePath*>& paths) const {
  if (recordQuotaBytes_ <= 0) return;
  std::set<std::string> records;
  for (const TreePath* path : paths) {
    if (auto record = RecordOf(*path)) records.insert(*record);
  }
  // Measured after the write: what counts is the size the record is left with.
  for (const std::string& record : records) {
    std::int64_t size = txn.SubtreeBytes(record);
    if (size > recordQuotaBytes_) {
      throw StoreError(StoreError::Kind::Quota, "the record " + record + " would hold " + std::to_string(size) +
                                                    " bytes, over its quota of " + std::to_string(recordQuotaBytes_));
    }
  }
}

void SqlTreeStore::SetIn(TreeTransaction& txn, const TreePath& path, const TreeValue& value) {
  txn.DeleteSubtree(path.Text());
  // A scalar on the way up becomes an object holding the new leaf.
  std::vector<std::string> ancestors = path.AncestorTexts();
  for (const std::string& ancestor : ancestors) txn.DeleteLeaf(ancestor);
  txn.Put(path.Text(), value);
  txn.PutBranches(ancestors);
}

void SqlTreeStore::Set(const TreePath& path, const TreeValue& value) {
  RequireNotRoot(path);
  RunWrite({&path}, [&](TreeTransaction& txn) {
    SetIn(txn, path, value);
    CheckQuota(txn, {&path});
  });
}

std::pair<std::int32_t, bool> SqlTreeStore::AddIn(TreeTransaction& txn, const TreePath& path, const TreeAdd& add) {
  std::int64_t current = 0;
  std::optional<TreeValue> stored = txn.Get(path.Text());
  if (stored) {
    const auto* integer = std::get_if<std::int32_t>(&*stored);
    if (!integer) throw StoreError(StoreError::Kind::Conflict, "the value at " + path.Text() + " is not an integer");
    current = *integer;
  } else if (txn.HasDescendants(path.Text())) {
    throw StoreError(StoreError::Kind::Conflict, "the value at " + path.Text() + " is an object, not an integer");
  }
  std::int64_t sum = current + add.amount;
  if (sum > std::numeric_limits<std::int32_t>::max() || sum < std::numeric_limits<std::int32_t>::min()) {
    throw StoreError(StoreError::Kind::Conflict, "adding " + std::to_string(add.amount) + " to " + std::to_string(current) +
                                                      " at " + path.Text() + " would leave the 32-bit range");
  }
  if (add.floor && sum < *add.floor) {
    throw StoreError(StoreError::Kind::BelowFloor, "adding " + std::to_string(add.amount) + " to " + std::to_string(current) +
                                                        " at " + path.Text() + " would fall below " + std::to_string(*add.floor));
  }
  auto result = static_cast<std::int32_t>(sum);
  if (stored) {
    txn.Put(path.Text(), result);
  } else {
    std::vector<std::string> ancestors = path.AncestorTexts();
    for (const std::string& ancestor : ancestors) txn.DeleteLeaf(ancestor);
    txn.Put(path.Text(), result);
    txn.PutBranches(ancestors);
  }
  return {result, stored.has_value()};
}

std::int32_t SqlTreeStore::Add(const TreePath& path, std::int32_t amount) {
  RequireNotRoot(path);
  std::int32_t result = 0;
  RunWrite({&path}, [&](TreeTransaction& txn) {
    bool existed = false;
    std::tie(result, existed) = AddIn(txn, path, TreeAdd{amount, std::nullopt});
    // An integer replacing an integer leaves the record's size as it was.
    if (!existed) CheckQuota(txn, {&path});
  });
  return result;
}

void SqlTreeStore::Update(const std::vector<std::pair<TreePath, TreeWrite>>& writes) {
  std::vector<const TreePath*> paths;
  std::unordered_set<std::string> texts;
  for (const auto& [path, value] : writes) {
    RequireNotRoot(path);
    if (!texts.insert(path.Text()).second) {
      throw StoreError(StoreError::Kind::Invalid, "the update writes " + path.Text() + " twice");
    }
    paths.push_back(&path);
  }
  // A path and one under it would leave the result to the order of the writes.
  for (const TreePath* path : paths) {
    for (const std::string& ancestor : path->AncestorTexts()) {
      if (texts.count(ancestor)) {
        throw StoreError(StoreError::Kind::Invalid, "paths " + ancestor + " and " + path->Text() +
                                                         " overlap; an update may not write a path and one under it");
      }
    }
  }
  if (writes.empty()) return;
  RunWrite(paths, [&](TreeTransaction& txn) {
    for (const auto& [path, write] : writes) {
      if (const auto* add = std::get_if<TreeAdd>(&write)) AddIn(txn, path, *add);
      else SetIn(txn, path, ValueOf(write));
    }
    CheckQuota(txn, paths);
  });
}

}  // namespace zirh::server

namespace zirh::server {

std::vector<TreeLeaf> TreeReader::LeavesOfEach(const std::vector<std::string>& paths) {
  std::vector<TreeLeaf> leaves;
  for (const std::string& path : paths) {
    std::vector<TreeLeaf> one = Leaves(path);
    leaves.insert(leaves.end(), std::make_move_iterator(one.begin()), std::make_move_iterator(one.end()));
  }
  return leaves;
}

std::string SqlTreeStore::ShapeProblems(const std::string& parentOf,
                                        const std::function<std::optional<std::string>(const std::string& sql)>& firstRow) {
  struct Check {
    std::string sql;
    const char* before;
    const char* after;
  } checks[] = {
      {"SELECT a.path FROM node a WHERE EXISTS (SELECT 1 FROM node b WHERE b.path >= a.path || '/' AND b.path < a.path || '0') LIMIT 1",
       "the leaf ", " has leaves under it"},
      {"SELECT path FROM node WHERE NOT ((kind = 0 AND txt IS NOT NULL) OR (kind = 1 AND num BETWEEN -2147483648 AND 2147483647)"
       " OR (kind = 2 AND num IN (0, 1))) LIMIT 1",
       "the leaf ", " holds a malformed value"},
      {"SELECT b.path FROM branch b WHERE NOT EXISTS (SELECT 1 FROM node n WHERE n.path >= b.path || '/' AND n.path < b.path || '0') LIMIT 1",
       "the object ", " is recorded but holds no leaf"},
      {"SELECT path FROM node WHERE path LIKE '%/%' AND NOT EXISTS (SELECT 1 FROM branch b WHERE b.path = " + parentOf + ") LIMIT 1",
       "the object above ", " is not recorded"},
  };
  for (const Check& check : checks) {
    if (std::optional<std::string> found = firstRow(check.sql)) return check.before + *found + check.after;
  }
  return {};
}

std::vector<TreeLeaf> SqlTreeStore::ReadLeaves(const TreePath& path) {
  std::vector<TreeLeaf> leaves;
  RunRead([&](TreeReader& reader) { leaves = reader.Leaves(path.Text()); });
  return leaves;
}

// The children a limit keeps, found from the index at the end it cuts: from the first, the
// children lacking the value (they rank lowest, by key), then values and objects upwards; from
// the last, objects and values downwards, then lacking children from the greatest key.
std::vector<TreeLeaf> SqlTreeStore::ReadOrderedLeaves(const TreePath& path, const TreePath& childPath, const ChildLimit& limit) {
  if (childPath.IsRoot()) return ReadLeaves(path);
  const auto wanted = static_cast<std::size_t>(limit.count);
  const bool fromFirst = limit.end == ChildLimit::End::First;
  const std::string base = path.IsRoot() ? "" : path.Text() + "/";
  const std::string high = path.IsRoot() ? std::string(1, '\x7f') : TreePath::DescendantHigh(path.Text());
  std::vector<TreeLeaf> leaves;
  RunRead([&](TreeReader& reader) {
    std::vector<std::string> keys;
    SortScan scan{childPath.Keys().back(), static_cast<std::int64_t>(path.Depth() + childPath.Depth()), base, high, 0, 0, fromFirst};
    // A node found by its last key and depth is a child's sort value when what lies between the
    // child's key and that last key is the rest of `childPath`.
    auto take = [&](const std::string& found) {
      std::string_view relative = std::string_view(found).substr(base.size());
      std::size_t slash = relative.find('/');
      if (slash != std::string_view::npos && relative.substr(slash + 1) == childPath.Text()) keys.emplace_back(relative.substr(0, slash));
    };
    auto page = [&](auto read) {
      for (scan.offset = 0; keys.size() < wanted;) {
        scan.count = static_cast<std::int64_t>(std::max<std::size_t>(wanted - keys.size(), 16));
        auto rows = read();
        for (const auto& row : rows) {
          if (keys.size() < wanted) take(row);
        }
        if (static_cast<std::int64_t>(rows.size()) < scan.count) return;
        scan.offset += scan.count;
      }
    };
    LackingScan lacking{static_cast<std::int64_t>(path.Depth()), base, high, "/" + childPath.Text(), scan.tail, scan.slashes, 0, !fromFirst};
    // Siblings' paths sort as their keys do: the two lists merge in key order.
    auto takeLacking = [&](std::size_t count) {
      lacking.count = static_cast<std::int64_t>(count);
      std::vector<std::string> objects = reader.ObjectsLacking(lacking), values = reader.ValueChildren(lacking), merged;
      if (lacking.fromLast) std::merge(objects.begin(), objects.end(), values.begin(), values.end(), std::back_inserter(merged), std::greater<>());
      else std::merge(objects.begin(), objects.end(), values.begin(), values.end(), std::back_inserter(merged));
      if (merged.size() > count) merged.resize(count);
      for (const std::string& child : merged) keys.push_back(child.substr(base.size()));
    };
    if (fromFirst) {
      // Counted first: when every child holds the value (a scoreboard) none are looked for.
      auto absent = static_cast<std::size_t>(reader.CountLacking(lacking));
      if (absent > 0) takeLacking(std::min(wanted, absent));
      page([&] { return reader.SortedValues(scan); });
      page([&] { return reader.SortedBranches(scan); });
    } else {
      page([&] { return reader.SortedBranches(scan); });
      page([&] { return reader.SortedValues(scan); });
      if (keys.size() < wanted) takeLacking(wanted - keys.size());
    }
    if (keys.size() < wanted) {
      // Every child is kept: one scan of the whole subtree reads them fastest.
      leaves = reader.Leaves(path.Text());
      return;
    }
    std::sort(keys.begin(), keys.end());
    for (std::string& key : keys) key.insert(0, base);
    leaves = reader.LeavesOfEach(keys);
  });
  return leaves;
}

}  // namespace zirh::server
