// Colour parsing shared by every place that reads a colour.
#include "platform/scene/color_parse.h"

#include <nlohmann/json.hpp>

namespace zirh {

namespace {
// Turns colours written as hex text or JSON into a Color, giving none for malformed input instead
// of throwing. ColorFromData hands strings to ParseColor and reads number lists itself.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

std::optional<Color> ParseColor(std::string_view text) {
  if (text.empty() || text[0] != '#') return std::nullopt;
  std::string_view hex = text.substr(1);
  // The short form doubles each digit: "#f80" is "#ff8800".
  const bool shortForm = hex.size() == 3;
  if (!shortForm && hex.size() != 6 && hex.size() != 8) return std::nullopt;
  // Alpha starts at 1 and stays there unless eight digits supply a fourth channel.
  float channel[4] = {0, 0, 0, 1};
  const size_t channels = shortForm ? 3 : hex.size() / 2;
  for (size_t i = 0; i < channels; ++i) {
    // The short form reads the same digit for both halves: '8' gives 8 * 16 + 8 = 136, or about
    // 0.533.
    int high = HexDigit(hex[shortForm ? i : 2 * i]);
    int low = HexDigit(hex[shortForm ? i : 2 * i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    channel[i] = static_cast<float>(high * 16 + low) / 255.0f;
  }
  return Color{channel[0], channel[1], channel[2], channel[3]};
}

std::optional<Color> ColorFromData(const nlohmann::json& data) {
  if (data.is_string()) return ParseColor(data.get_ref<const std::string&>());
  if (!data.is_array() || (data.size() != 3 && data.size() != 4)) return std::nullopt;
  for (auto& e : data)
    if (!e.is_number()) return std::nullopt;
  // List values are taken as they are, without clamping to 0 to 1.
  return Color{data[0].get<float>(), data[1].get<float>(), data[2].get<float>(), data.size() == 4 ? data[3].get<float>() : 1.0f};
}

}  // namespace zirh
