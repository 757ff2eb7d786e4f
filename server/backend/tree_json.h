// Turning stored leaves into JSON, and ordering a node's children by the value of one child.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "backend/tree_path.h"
#include "backend/tree_value.h"

namespace zirh::server {

// The subtree at `path` built from its leaves (as TreeStore::ReadLeaves gives them); null when empty.
nlohmann::json SubtreeJson(const TreePath& path, const std::vector<TreeLeaf>& leaves);

// The children of `subtree` as [key, child] pairs, ascending by the value at `childPath` under
// each child: absent first, then false, true, numbers, strings, objects; ties by key.
nlohmann::json OrderedChildren(const nlohmann::json& subtree, const TreePath& childPath);

nlohmann::json ToJson(const TreeValue& value);

}  // namespace zirh::server
