// The tree store: a JSON tree kept as leaves by path, with atomic writes, in one of two engines.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "backend/child_limit.h"
#include "backend/tree_path.h"
#include "backend/tree_value.h"

namespace zirh::server {

class TreeStore {
 public:
  virtual ~TreeStore() = default;

  // The leaf at `path`, or else every leaf under it, in byte order of their paths.
  virtual std::vector<TreeLeaf> ReadLeaves(const TreePath& path) = 0;
  // For the children of `path` ordered by the value at `childPath` under each (the order of
  // OrderedChildrenText), the leaves of at least the children `limit` keeps: each child's leaves
  // together and in path order.
  virtual std::vector<TreeLeaf> ReadOrderedLeaves(const TreePath& path, const TreePath& childPath, const ChildLimit& limit) = 0;
  // Replaces the subtree at `path` by one value; leaves on the way up become objects.
  virtual void Set(const TreePath& path, const TreeValue& value) = 0;
  // Adds `amount` to the integer at `path` (absent counts as 0) and returns the new value.
  // Throws StoreError::Conflict when the value is not an integer or the sum leaves 32 bits.
  virtual std::int32_t Add(const TreePath& path, std::int32_t amount) = 0;
  // Writes or adds at every path in one transaction: all are written or none. An add reads its
  // value inside the transaction; one below its floor throws StoreError::BelowFloor.
  virtual void Update(const std::vector<std::pair<TreePath, TreeWrite>>& writes) = 0;

  // Checks the engine's own integrity and the tree's shape; returns "" when sound, else what is wrong.
  virtual std::string CheckIntegrity() = 0;
  // A cheap round trip to the engine, for the health check.
  virtual bool Ping() = 0;
};

}  // namespace zirh::server
