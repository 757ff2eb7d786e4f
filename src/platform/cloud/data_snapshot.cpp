// Building snapshots from the API's JSON and walking them by key.
#include "platform/cloud/data_snapshot.h"

#include <nlohmann/json.hpp>

namespace zirh {

// Turns parsed JSON into a tree of snapshots that own their data, then finds descendants by
// walking a slash-separated path. Plain subtrees are built recursively, with children in the JSON
// object's key order. Ordered query results come as pairs, because an object would lose the
// query's order. Null, fractional numbers and arrays match no branch and stay Absent with empty
// text.
DataSnapshot DataSnapshot::FromJson(std::string key, const nlohmann::json& value) {
  DataSnapshot snapshot;
  snapshot.key_ = std::move(key);
  if (value.is_string()) {
    snapshot.kind_ = Kind::String;
    snapshot.text_ = value.get<std::string>();
  } else if (value.is_number_integer()) {
    snapshot.kind_ = Kind::Integer;
    snapshot.text_ = value.dump();
  } else if (value.is_boolean()) {
    snapshot.kind_ = Kind::Boolean;
    snapshot.text_ = value.get<bool>() ? "true" : "false";
  } else if (value.is_object()) {
    snapshot.kind_ = Kind::Object;
    snapshot.text_ = value.dump();
    snapshot.children_.reserve(value.size());
    for (auto it = value.begin(); it != value.end(); ++it) snapshot.children_.push_back(FromJson(it.key(), it.value()));
  }
  return snapshot;
}

DataSnapshot DataSnapshot::FromOrderedPairs(std::string key, const nlohmann::json& pairs) {
  DataSnapshot snapshot;
  snapshot.key_ = std::move(key);
  if (!pairs.is_array() || pairs.empty()) return snapshot;
  snapshot.kind_ = Kind::Object;
  nlohmann::json object = nlohmann::json::object();
  for (const auto& pair : pairs) {
    // A malformed pair is skipped and the rest are still read.
    if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string()) continue;
    snapshot.children_.push_back(FromJson(pair[0].get<std::string>(), pair[1]));
    object[pair[0].get<std::string>()] = pair[1];
  }
  // The text is a JSON object sorted by key; only the children keep the query's order.
  snapshot.text_ = object.dump();
  return snapshot;
}

bool DataSnapshot::HasChild(const std::string& key) const { return Child(key).Exists(); }

DataSnapshot DataSnapshot::Child(const std::string& path) const {
  const DataSnapshot* at = this;
  std::size_t start = 0;
  // For "tanks/blue" the first pass takes "tanks" and moves start to 6, the second takes "blue"
  // and stops. An empty path looks for a child with an empty key, not for this node.
  while (start <= path.size()) {
    std::size_t slash = path.find('/', start);
    std::string key = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    const DataSnapshot* next = nullptr;
    for (const DataSnapshot& child : at->children_) {
      if (child.key_ == key) {
        next = &child;
        break;
      }
    }
    if (!next) {
      DataSnapshot absent;
      // The absent snapshot carries the key of the level that was missing, which may come before
      // the last one.
      absent.key_ = key;
      return absent;
    }
    at = next;
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  return *at;
}

}  // namespace zirh
