// The tree operations written once over the few primitives each SQL engine provides.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "backend/store.h"

namespace zirh::server {

// The primitives of one open write transaction.
class TreeTransaction {
 public:
  virtual ~TreeTransaction() = default;
  virtual std::optional<TreeValue> Get(const std::string& path) = 0;
  virtual bool HasDescendants(const std::string& path) = 0;
  // Deletes the leaf at `path` and every leaf and object under it.
  virtual void DeleteSubtree(const std::string& path) = 0;
  virtual void DeleteLeaf(const std::string& path) = 0;
  virtual void Put(const std::string& path, const TreeValue& value) = 0;
  // Records `paths` as objects (nodes with leaves under them), where they are not yet.
  virtual void PutBranches(const std::vector<std::string>& paths) = 0;
  // The size the record quota counts for the subtree at `path`: for each leaf, the bytes of its
  // path below `path` and of its value (a string's bytes, 8 for an integer or a boolean).
  virtual std::int64_t SubtreeBytes(const std::string& path) = 0;
};

// One page of the sort index: the nodes whose last key is `tail`, whose paths have `slashes`
// slashes and lie in [low, high), from the greatest in an ordered query's order (or the least).
struct SortScan {
  std::string tail;
  std::int64_t slashes = 0;
  std::string low, high;
  std::int64_t offset = 0, count = 0;
  bool fromLeast = false;
};

// The children of one object (paths in [low, high) with `slashes` slashes) that hold no value at
// `below` ("/" and the sort child's path) under them: up to `count` of them by key, from the
// first or the last. The sort values themselves have the last key `tail` and `valueSlashes` slashes.
struct LackingScan {
  std::int64_t slashes = 0;
  std::string low, high;
  std::string below;
  std::string tail;
  std::int64_t valueSlashes = 0;
  std::int64_t count = 0;
  bool fromLast = false;
};

// The primitives of one read transaction: every read in it sees the same state.
class TreeReader {
 public:
  virtual ~TreeReader() = default;
  // The leaf at `path`, or else every leaf under it, in path order ("" reads the whole tree).
  virtual std::vector<TreeLeaf> Leaves(const std::string& path) = 0;
  // Leaves() of each of `paths` (none of them the root) one after another: each path's leaves
  // together, in path order.
  virtual std::vector<TreeLeaf> LeavesOfEach(const std::vector<std::string>& paths);
  // Paths of leaves by their value as an ordered query ranks it (booleans, numbers, strings), ties by key.
  virtual std::vector<std::string> SortedValues(const SortScan& scan) = 0;
  // Object paths by key: objects rank above every value.
  virtual std::vector<std::string> SortedBranches(const SortScan& scan) = 0;
  // Paths of the children that are objects and lack the sort value, which ranks them below every value.
  virtual std::vector<std::string> ObjectsLacking(const LackingScan& scan) = 0;
  // Paths of the children that are values themselves: they lack every sort value.
  virtual std::vector<std::string> ValueChildren(const LackingScan& scan) = 0;
  // How many children lack it (`count` and `fromLast` aside).
  virtual std::int64_t CountLacking(const LackingScan& scan) = 0;
};

class SqlTreeStore : public Store {
 public:
  std::vector<TreeLeaf> ReadLeaves(const TreePath& path) override;
  std::vector<TreeLeaf> ReadOrderedLeaves(const TreePath& path, const TreePath& childPath, const ChildLimit& limit) override;
  void Set(const TreePath& path, const TreeValue& value) override;
  std::int32_t Add(const TreePath& path, std::int32_t amount) override;
  void Update(const std::vector<std::pair<TreePath, TreeWrite>>& writes) override;

  // Every write leaves each record it touches (the subtree two keys down, users/<uid>) at most
  // this large, or changes nothing and throws StoreError::Quota; 0 turns the quota off.
  void SetRecordQuota(std::int64_t bytes) { recordQuotaBytes_ = bytes; }

 protected:
  // Runs `body` in one write transaction that covers `paths`, committing when it returns and
  // rolling back when it throws.
  virtual void RunWrite(const std::vector<const TreePath*>& paths,
                        const std::function<void(TreeTransaction&)>& body) = 0;
  // The checks of the tree's shape, each naming the first node where it is broken: "" when sound.
  // `parentOf` is the engine's SQL for the parent path of `node.path`; `firstRow` runs a query
  // and gives its first row's first column.
  static std::string ShapeProblems(const std::string& parentOf,
                                   const std::function<std::optional<std::string>(const std::string& sql)>& firstRow);
  // Runs `body` in one read transaction.
  virtual void RunRead(const std::function<void(TreeReader&)>& body) = 0;

 private:
  static void SetIn(TreeTransaction& txn, const TreePath& path, const TreeValue& value);
  // Adds inside `txn`; returns the new value and whether the leaf existed before.
  static std::pair<std::int32_t, bool> AddIn(TreeTransaction& txn, const TreePath& path, const TreeAdd& add);
  // Inside a write, after its changes: throws StoreError::Quota when a record `paths` lie in is
  // over the quota, which rolls the whole write back.
  void CheckQuota(TreeTransaction& txn, const std::vector<const TreePath*>& paths) const;

  std::int64_t recordQuotaBytes_ = 0;
};

}  // namespace zirh::server
