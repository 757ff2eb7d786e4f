// JSON text written from sorted leaves: nesting that opens and closes several levels at once,
// keys around '-' (which sorts below '/'), and the order of an ordered query.
#include "backend/tree_json_writer.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <nlohmann/json.hpp>

namespace zirh::server {
namespace {

using nlohmann::json;

TreePath PathOf(const std::string& text) {
  std::string error;
  return *TreePath::Parse(text, error);
}

std::vector<TreeLeaf> Sorted(std::vector<TreeLeaf> leaves) {
  std::sort(leaves.begin(), leaves.end(), [](const TreeLeaf& a, const TreeLeaf& b) { return a.path < b.path; });
  return leaves;
}

TEST(TreeJsonWriterTest, WritesNestedObjects) {
  auto leaves = Sorted({{"r/a/b/c/d", 1},
                        {"r/a/b/e", std::string("x\"y")},
                        {"r/a-b", true},
                        {"r/a/f", -5},
                        {"r/g/h/i", false},
                        {"r/a/b/c/z", 2}});
  EXPECT_EQ(json::parse(SubtreeText(PathOf("r"), leaves)),
            json::parse(R"({"a":{"b":{"c":{"d":1,"z":2},"e":"x\"y"},"f":-5},"a-b":true,"g":{"h":{"i":false}}})"));
  EXPECT_EQ(SubtreeText(PathOf("r/a/f"), {{"r/a/f", -5}}), "-5");
  EXPECT_EQ(SubtreeText(PathOf("r/none"), {}), "null");
}

TEST(TreeJsonWriterTest, OrdersChildrenByAChildValue) {
  auto leaves = Sorted({{"u/n/kills", 3},
                        {"u/m/kills", 3},
                        {"u/s/kills", std::string("many")},
                        {"u/o/kills/today", 1},  // an object sorts after every value
                        {"u/t/kills", true},
                        {"u/f/kills", false},
                        {"u/z/deaths", 1},  // absent sorts first
                        {"u/v", 9},         // the child itself is a value: absent too
                        {"u/w/kills", -40}});
  json ordered = json::parse(OrderedChildrenText(PathOf("u"), leaves, PathOf("kills")));
  std::vector<std::string> keys;
  for (const json& pair : ordered) keys.push_back(pair[0]);
  EXPECT_EQ(keys, (std::vector<std::string>{"v", "z", "f", "t", "w", "m", "n", "s", "o"}));
  EXPECT_EQ(ordered[0][1], json(9));
  EXPECT_EQ(ordered[8][1], json::parse(R"({"kills":{"today":1}})"));
  EXPECT_EQ(OrderedChildrenText(PathOf("u/w/kills"), {{"u/w/kills", -40}}, PathOf("kills")), "[]");
}

}  // namespace
}  // namespace zirh::server
