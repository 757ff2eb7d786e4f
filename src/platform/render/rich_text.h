// Rich text: the <color=#rrggbb>...</color> and <b>...</b> tags, which nest; anything that is
// not a well-formed, matched tag is shown as written.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/scene/math.h"

namespace zirh {

struct TextRun {
  std::string text;
  std::optional<Color> color;  // none: the text's own colour
  bool bold = false;
  bool operator==(const TextRun&) const = default;
};

// Splits text into runs of one style; line breaks stay inside the runs' text.
std::vector<TextRun> ParseRichText(std::string_view text);
// The text without its tags, as it reads on screen.
std::string StripRichText(std::string_view text);

}  // namespace zirh
