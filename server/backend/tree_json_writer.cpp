// Writing nested JSON objects from leaves sorted by path, and ordering children by a child.
#include "backend/tree_json_writer.h"

#include <algorithm>
#include <string_view>

#include <nlohmann/json.hpp>

namespace zirh::server {

namespace {

// Writes JSON text directly from leaves, relying on their path order in place of a tree.
// AppendObject keeps the list of currently open keys and, at each leaf, closes and opens only what
// differs from the leaf before. SubtreeText runs it over all the leaves; OrderedChildrenText first
// cuts them into one range per child, sorts and trims the ranges, then runs it on each one kept.
// Keys and ranges are views and pointers into the caller's leaves, which must stay unchanged until
// the text is done.
void AppendValue(std::string& out, const TreeValue& value) {
  if (const auto* text = std::get_if<std::string>(&value)) {
    // The replace handler puts U+FFFD in place of invalid UTF-8; the default handler would throw
    // and lose the whole answer.
    out += nlohmann::json(*text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  } else if (const auto* integer = std::get_if<std::int32_t>(&value)) {
    out += std::to_string(*integer);
  } else {
    out += std::get<bool>(value) ? "true" : "false";
  }
}

// Keys hold only letters, digits, '-' and '_', so they need no escaping.
void AppendKey(std::string& out, std::string_view key) {
  out += '"';
  out += key;
  out += "\":";
}

// The last key names the value and those before it the objects around it; a text without a slash
// gives one key.
std::vector<std::string_view> Split(std::string_view relative) {
  std::vector<std::string_view> keys;
  std::size_t start = 0;
  while (true) {
    std::size_t slash = relative.find('/', start);
    keys.push_back(relative.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start));
    if (slash == std::string_view::npos) return keys;
    start = slash + 1;
  }
}

// Writes one object from leaves whose paths, after `skip` bytes, are relative to it. Leaves of
// one subtree are contiguous in path order, so each key is opened once.
void AppendObject(std::string& out, const TreeLeaf* begin, const TreeLeaf* end, std::size_t skip) {
  std::vector<std::string_view> open;  // keys of the objects open below this one
  out += '{';
  bool first = true;
  for (const TreeLeaf* leaf = begin; leaf != end; ++leaf) {
    std::vector<std::string_view> keys = Split(std::string_view(leaf->path).substr(skip));
    // Counts the open objects this leaf also lies in, leaving out its last key, which names a
    // value. With b and c open and the leaf b/d/x, common is 1: one brace closes c, then d is
    // opened inside b.
    std::size_t common = 0;
    while (common < open.size() && common + 1 < keys.size() && open[common] == keys[common]) ++common;
    for (std::size_t i = open.size(); i > common; --i) out += '}';
    open.resize(common);
    for (std::size_t i = common; i + 1 < keys.size(); ++i) {
      if (!first) out += ',';
      AppendKey(out, keys[i]);
      out += '{';
      open.push_back(keys[i]);
      // The object just opened has no members, so what comes next in it takes no comma.
      first = true;
    }
    if (!first) out += ',';
    AppendKey(out, keys.back());
    AppendValue(out, leaf->value);
    // Also holds after objects are closed: the enclosing object then has a member, so the next key
    // needs a comma.
    first = false;
  }
  for (std::size_t i = 0; i < open.size(); ++i) out += '}';
  out += '}';
}

// One child as the half-open range [begin, end) of its leaves, with its sort value; `value` is set
// only for ranks 1 to 3.
struct Child {
  std::string_view key;
  const TreeLeaf* begin;
  const TreeLeaf* end;
  int rank = 0;  // absent, boolean, number, string, object
  const TreeValue* value = nullptr;
};

// Two children of rank 0, or two of rank 4, compare as equal, and the caller then orders them by
// key.
int Compare(const Child& a, const Child& b) {
  if (a.rank != b.rank) return a.rank < b.rank ? -1 : 1;
  if (a.rank == 1) return static_cast<int>(std::get<bool>(*a.value)) - static_cast<int>(std::get<bool>(*b.value));
  if (a.rank == 2) {
    // Compared rather than subtracted, since the difference of two 32-bit values can overflow.
    auto x = std::get<std::int32_t>(*a.value), y = std::get<std::int32_t>(*b.value);
    return x < y ? -1 : (x > y ? 1 : 0);
  }
  if (a.rank == 3) return std::get<std::string>(*a.value).compare(std::get<std::string>(*b.value));
  return 0;
}

}  // namespace

std::string SubtreeText(const TreePath& path, const std::vector<TreeLeaf>& leaves) {
  if (leaves.empty()) return "null";
  std::string out;
  if (leaves.size() == 1 && leaves[0].path == path.Text()) {
    AppendValue(out, leaves[0].value);
    return out;
  }
  AppendObject(out, leaves.data(), leaves.data() + leaves.size(), path.IsRoot() ? 0 : path.Text().size() + 1);
  return out;
}

std::string OrderedChildrenText(const TreePath& path, const std::vector<TreeLeaf>& leaves, const TreePath& childPath,
                                std::optional<ChildLimit> limit) {
  std::size_t skip = path.IsRoot() ? 0 : path.Text().size() + 1;
  // A node that is missing or is itself a value has no children.
  if (leaves.empty() || (leaves.size() == 1 && leaves[0].path == path.Text())) return "[]";
  const std::string& sortPath = childPath.Text();
  std::vector<Child> children;
  for (const TreeLeaf& leaf : leaves) {
    std::string_view relative = std::string_view(leaf.path).substr(skip);
    std::string_view key = relative.substr(0, relative.find('/'));
    // A new key starts a new range. This needs each child's leaves side by side; a key that came
    // back later would be listed twice.
    if (children.empty() || children.back().key != key) children.push_back({key, &leaf, &leaf + 1});
    Child& child = children.back();
    child.end = &leaf + 1;
    // A child that is itself a value has nothing below its key and stays at rank 0, sorted as
    // absent.
    if (relative.size() <= key.size() + 1 || child.rank == 4) continue;
    // With sort path "score", below "score" gives the value and "score/x" marks an object, while
    // "scores" matches neither because the next byte must be a slash.
    std::string_view below = relative.substr(key.size() + 1);
    if (below == sortPath) {
      child.value = &leaf.value;
      child.rank = std::holds_alternative<bool>(leaf.value) ? 1 : std::holds_alternative<std::int32_t>(leaf.value) ? 2 : 3;
    } else if (below.size() > sortPath.size() && below.compare(0, sortPath.size(), sortPath) == 0 && below[sortPath.size()] == '/') {
      child.rank = 4;  // the sort child is an object
    }
  }
  std::sort(children.begin(), children.end(), [](const Child& a, const Child& b) {
    int order = Compare(a, b);
    return order != 0 ? order < 0 : a.key < b.key;
  });
  if (limit && static_cast<std::size_t>(limit->count) < children.size()) {
    // Trimming follows the sort, so the kept part is still ascending: of 5 children with count 2,
    // First drops the last 3 and the other end drops the first 3.
    auto keep = static_cast<std::ptrdiff_t>(limit->count);
    if (limit->end == ChildLimit::End::First) children.erase(children.begin() + keep, children.end());
    else children.erase(children.begin(), children.end() - keep);
  }
  std::string out = "[";
  out.reserve(leaves.size() * 24);
  for (std::size_t i = 0; i < children.size(); ++i) {
    const Child& child = children[i];
    if (i) out += ',';
    out += "[\"";
    out += child.key;
    out += "\",";
    // A lone leaf can also sit deeper, so the length decides: under "players" skip is 8, and
    // "players/bob" has 8 + 3 = 11 bytes, so bob is a value.
    if (child.end - child.begin == 1 && child.begin->path.size() == skip + child.key.size()) {
      AppendValue(out, child.begin->value);  // the child itself is a value
    } else {
      AppendObject(out, child.begin, child.end, skip + child.key.size() + 1);
    }
    out += ']';
  }
  out += ']';
  return out;
}

}  // namespace zirh::server
