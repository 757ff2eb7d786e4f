// The one reader of colours written as text or data: fields, sprite shapes and rich-text tags.
#pragma once

#include <optional>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "platform/scene/math.h"

namespace zirh {

// "#rgb", "#rrggbb" or "#rrggbbaa" (hex digits in either case); none for anything else.
std::optional<Color> ParseColor(std::string_view text);
// The text forms above, or a list [r, g, b] or [r, g, b, a] of numbers from 0 to 1.
std::optional<Color> ColorFromData(const nlohmann::json& data);

}  // namespace zirh
