// JSON text written straight from stored leaves, without building a JSON tree in memory: the
// ordered query over every player record stays small and fast this way.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "backend/child_limit.h"
#include "backend/tree_path.h"
#include "backend/tree_value.h"

namespace zirh::server {

// The subtree at `path` from its leaves (in path order, as TreeStore::ReadLeaves gives them);
// "null" when there are none.
std::string SubtreeText(const TreePath& path, const std::vector<TreeLeaf>& leaves);

// The children of the node at `path` as [key, subtree] pairs, ascending by the value at
// `childPath` under each child: absent first, then false, true, numbers, strings, objects;
// ties by key. With a limit, only the first or last `count` of that order, still ascending.
std::string OrderedChildrenText(const TreePath& path, const std::vector<TreeLeaf>& leaves, const TreePath& childPath,
                                std::optional<ChildLimit> limit = std::nullopt);

}  // namespace zirh::server
