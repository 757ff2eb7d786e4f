// Paths of the tree store: keys of letters, digits, '-' and '_' joined by '/'.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zirh::server {

class TreePath {
 public:
  static constexpr std::size_t kMaxKeyLength = 128;
  static constexpr std::size_t kMaxDepth = 32;

  // Parses "a/b/c" (no leading or trailing '/'; "" is the root). On a bad path returns nothing
  // and says why in `error`.
  static std::optional<TreePath> Parse(std::string_view text, std::string& error);
  static bool IsValidKey(std::string_view key);

  const std::string& Text() const { return text_; }
  const std::vector<std::string>& Keys() const { return keys_; }
  bool IsRoot() const { return keys_.empty(); }
  std::size_t Depth() const { return keys_.size(); }

  // Every proper ancestor's text, nearest to the root first ("a", "a/b" for "a/b/c"); not the root.
  std::vector<std::string> AncestorTexts() const;
  // Whether `other` is this path or lies under it.
  bool Contains(const TreePath& other) const;
  TreePath Child(const std::string& key) const;

  // Bounds of the descendants of a non-root `path` in byte order: every string that starts with
  // path + "/" lies in [path + "/", path + "0"), because '0' is the byte after '/'.
  static std::string DescendantLow(const std::string& path);
  static std::string DescendantHigh(const std::string& path);

 private:
  std::string text_;
  std::vector<std::string> keys_;
};

}  // namespace zirh::server
