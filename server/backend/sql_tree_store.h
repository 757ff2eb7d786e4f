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
  // Deletes the leaf at `path` and every leaf under it.
  virtual void DeleteSubtree(const std::string& path) = 0;
  virtual void DeleteLeaf(const std::string& path) = 0;
  virtual void Put(const std::string& path, const TreeValue& value) = 0;
  // The size the record quota counts for the subtree at `path`: for each leaf, the bytes of its
  // path below `path` and of its value (a string's bytes, 8 for an integer or a boolean).
  virtual std::int64_t SubtreeBytes(const std::string& path) = 0;
};

class SqlTreeStore : public Store {
 public:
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
