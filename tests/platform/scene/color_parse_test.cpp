// The one colour reader: every form that data and rich-text tags write, and what it refuses.
#include "platform/scene/color_parse.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace zirh {
namespace {

TEST(ColorParse, ReadsEveryWrittenFormAndRefusesTheRest) {
  struct Case {
    const char* data;  // as JSON
    std::optional<Color> color;
  } cases[] = {
      {R"("#ff8000")", Color{1, 128 / 255.0f, 0, 1}},
      {R"("#FF800040")", Color{1, 128 / 255.0f, 0, 64 / 255.0f}},
      {R"("#f80")", Color{1, 136 / 255.0f, 0, 1}},
      {R"([0.5, 0.25, 1])", Color{0.5f, 0.25f, 1, 1}},
      {R"([0, 0, 0, 0.5])", Color{0, 0, 0, 0.5f}},
      {R"("ff8000")", std::nullopt},
      {R"("#ff80")", std::nullopt},
      {R"("#gg8000")", std::nullopt},
      {R"("#ff8000ff00")", std::nullopt},
      {R"("")", std::nullopt},
      {R"("red")", std::nullopt},
      {R"([1, 0])", std::nullopt},
      {R"([1, "0", 0])", std::nullopt},
      {R"(16711680)", std::nullopt},
  };
  for (auto& c : cases) {
    auto j = nlohmann::json::parse(c.data);
    EXPECT_EQ(ColorFromData(j), c.color) << c.data;
    if (j.is_string()) {
      EXPECT_EQ(ParseColor(j.get_ref<const std::string&>()), c.color) << c.data;
    }
  }
}

// The field codec's hex form has always equalled FromHex; runs and sprites compare colours exactly.
TEST(ColorParse, HexEqualsFromHexExactly) {
  for (uint32_t rgb : {0x000000u, 0x323232u, 0x314d79u, 0xe74c3cu, 0xffffffu}) {
    char text[8];
    std::snprintf(text, sizeof text, "#%06x", rgb);
    EXPECT_EQ(ParseColor(text), Color::FromHex(rgb)) << text;
  }
}

}  // namespace
}  // namespace zirh
