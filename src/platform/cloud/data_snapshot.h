// A subtree of the cloud database as read: its key, its value's text form and its children,
// by key and in order (key order, or the order a query asked for).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace zirh {

class DataSnapshot {
 public:
  enum class Kind { Absent, String, Integer, Boolean, Object };

  DataSnapshot() = default;
  // From the API's JSON: a subtree, or an ordered query's [key, subtree] pairs.
  static DataSnapshot FromJson(std::string key, const nlohmann::json& value);
  static DataSnapshot FromOrderedPairs(std::string key, const nlohmann::json& pairs);

  const std::string& Key() const { return key_; }
  Kind GetKind() const { return kind_; }
  bool Exists() const { return kind_ != Kind::Absent; }
  // A string as it is, an integer in decimal, a boolean as "true" or "false", an object as JSON,
  // nothing as "".
  const std::string& Text() const { return text_; }

  const std::vector<DataSnapshot>& Children() const { return children_; }
  std::size_t ChildrenCount() const { return children_.size(); }
  bool HasChild(const std::string& key) const;
  // The child at `path` ("tanks/blue" goes two levels down); an absent snapshot when missing.
  DataSnapshot Child(const std::string& path) const;

 private:
  std::string key_;
  Kind kind_ = Kind::Absent;
  std::string text_;
  std::vector<DataSnapshot> children_;
};

}  // namespace zirh
