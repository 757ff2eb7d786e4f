// Building JSON subtrees from leaves and ordering children by a child's value.
#include "backend/tree_json.h"

#include <algorithm>

namespace zirh::server {

// Builds nested JSON from a flat list of leaves and sorts an object's children by a value found
// below each. SubtreeJson cuts each leaf path at its slashes and converts the value at the end
// with ToJson. OrderedChildren takes a finished tree, finds each child's sort value with ValueAt,
// and compares first by Rank and then by value within a rank.
nlohmann::json ToJson(const TreeValue& value) {
  return std::visit([](const auto& v) { return nlohmann::json(v); }, value);
}

nlohmann::json SubtreeJson(const TreePath& path, const std::vector<TreeLeaf>& leaves) {
  if (leaves.empty()) return nullptr;
  if (leaves.size() == 1 && leaves[0].path == path.Text()) return ToJson(leaves[0].value);
  nlohmann::json root = nlohmann::json::object();
  // Drops the path and the slash after it: for "a/b" skip is 4, so "a/b/c/d" is walked as "c",
  // then "d".
  std::size_t skip = path.IsRoot() ? 0 : path.Text().size() + 1;
  for (const TreeLeaf& leaf : leaves) {
    nlohmann::json* node = &root;
    std::size_t start = skip;
    while (true) {
      std::size_t slash = leaf.path.find('/', start);
      if (slash == std::string::npos) {
        (*node)[leaf.path.substr(start)] = ToJson(leaf.value);
        break;
      }
      // A missing key is created as null, which nlohmann turns into an object at the next keyed
      // access, so parents need no step of their own.
      node = &(*node)[leaf.path.substr(start, slash - start)];
      start = slash + 1;
    }
  }
  return root;
}

namespace {

// A missing value and a JSON null share rank 0, so they tie and fall back to key order.
int Rank(const nlohmann::json* value) {
  if (!value || value->is_null()) return 0;
  if (value->is_boolean()) return 1;
  if (value->is_number()) return 2;
  if (value->is_string()) return 3;
  return 4;
}

// Negative, zero or positive as a sorts before, with or after b.
int CompareValues(const nlohmann::json* a, const nlohmann::json* b) {
  int ra = Rank(a), rb = Rank(b);
  if (ra != rb) return ra < rb ? -1 : 1;
  switch (ra) {
    case 1: return static_cast<int>(a->get<bool>()) - static_cast<int>(b->get<bool>());
    case 2: {
      auto x = a->get<std::int64_t>(), y = b->get<std::int64_t>();
      return x < y ? -1 : (x > y ? 1 : 0);
    }
    case 3: return a->get_ref<const std::string&>().compare(b->get_ref<const std::string&>());
    default: return 0;
  }
}

// Returns a pointer into `node`, not a copy; null when a key is missing or a value on the way is
// not an object.
const nlohmann::json* ValueAt(const nlohmann::json& node, const TreePath& childPath) {
  const nlohmann::json* at = &node;
  for (const std::string& key : childPath.Keys()) {
    if (!at->is_object()) return nullptr;
    auto found = at->find(key);
    if (found == at->end()) return nullptr;
    at = &*found;
  }
  return at;
}

}  // namespace

nlohmann::json OrderedChildren(const nlohmann::json& subtree, const TreePath& childPath) {
  nlohmann::json out = nlohmann::json::array();
  if (!subtree.is_object()) return out;
  struct Entry {
    const std::string* key;
    const nlohmann::json* child;
    const nlohmann::json* sortValue;
  };
  // Entries point into `subtree`, so sorting moves three pointers and no JSON is copied until the
  // output is built.
  std::vector<Entry> entries;
  entries.reserve(subtree.size());
  for (auto it = subtree.begin(); it != subtree.end(); ++it) {
    entries.push_back({&it.key(), &it.value(), ValueAt(it.value(), childPath)});
  }
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    int order = CompareValues(a.sortValue, b.sortValue);
    return order != 0 ? order < 0 : *a.key < *b.key;
  });
  for (const Entry& e : entries) out.push_back(nlohmann::json::array({*e.key, *e.child}));
  return out;
}

}  // namespace zirh::server
