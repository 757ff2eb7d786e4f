// Parsing and checking of tree store paths.
#include "backend/tree_path.h"

namespace zirh::server {

// Parses slash-joined paths and answers questions about how they nest. Parse checks each key with
// IsValidKey and fills the text and the key list together; Child extends both, so they keep
// describing the same path. AncestorTexts and Contains work on whole keys, while the two
// Descendant functions give text bounds.
bool TreePath::IsValidKey(std::string_view key) {
  if (key.empty() || key.size() > kMaxKeyLength) return false;
  for (char c : key) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    if (!ok) return false;
  }
  return true;
}

std::optional<TreePath> TreePath::Parse(std::string_view text, std::string& error) {
  TreePath path;
  // The root has to leave here, as the loop would reject its empty text as an empty key.
  if (text.empty()) return path;
  std::size_t start = 0;
  while (true) {
    std::size_t slash = text.find('/', start);
    std::string_view key = text.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    if (key.empty()) {
      error = "empty key in path (no leading, trailing or doubled '/')";
      return std::nullopt;
    }
    if (!IsValidKey(key)) {
      error = key.size() > kMaxKeyLength ? "a path key is longer than 128 characters"
                                         : "path keys may hold only letters, digits, '-' and '_'";
      return std::nullopt;
    }
    path.keys_.emplace_back(key);
    if (path.keys_.size() > kMaxDepth) {
      error = "path is deeper than 32 keys";
      return std::nullopt;
    }
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  path.text_ = std::string(text);
  return path;
}

// The test i + 1 < size leaves out the path itself and, with no keys, avoids wrapping below zero.
std::vector<std::string> TreePath::AncestorTexts() const {
  std::vector<std::string> out;
  std::string prefix;
  for (std::size_t i = 0; i + 1 < keys_.size(); ++i) {
    if (i) prefix += '/';
    prefix += keys_[i];
    out.push_back(prefix);
  }
  return out;
}

// Comparing keys rather than text keeps "a/b" from containing "a/bc"; the root, with no keys,
// contains every path.
bool TreePath::Contains(const TreePath& other) const {
  if (other.keys_.size() < keys_.size()) return false;
  for (std::size_t i = 0; i < keys_.size(); ++i) {
    if (keys_[i] != other.keys_[i]) return false;
  }
  return true;
}

// The key is joined as given, so the caller must pass one that IsValidKey accepts.
TreePath TreePath::Child(const std::string& key) const {
  TreePath child = *this;
  child.keys_.push_back(key);
  child.text_ = text_.empty() ? key : text_ + "/" + key;
  return child;
}

std::string TreePath::DescendantLow(const std::string& path) { return path + "/"; }
std::string TreePath::DescendantHigh(const std::string& path) { return path + "0"; }

}  // namespace zirh::server
