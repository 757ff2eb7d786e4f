// TextBlock: a piece of text to draw, with its size, colour, alignment and rich-text flag.
#pragma once

#include <string_view>

#include "platform/scene/field_codec.h"
#include "platform/scene/math.h"

namespace zirh {

enum class TextAnchor { UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight };
template <> struct EnumNames<TextAnchor> {
  static constexpr bool defined = true;
  static constexpr const char* names[] = {"UpperLeft", "UpperCenter", "UpperRight", "MiddleLeft", "MiddleCenter",
                                          "MiddleRight", "LowerLeft", "LowerCenter", "LowerRight"};
};

enum class FontStyle { Normal, Bold };
template <> struct EnumNames<FontStyle> {
  static constexpr bool defined = true;
  static constexpr const char* names[] = {"Normal", "Bold"};
};

struct TextBlock {
  std::string_view text;
  float pixelSize = 14;
  Color color{0.196f, 0.196f, 0.196f, 1};
  TextAnchor alignment = TextAnchor::UpperLeft;
  bool bold = false;
  bool richText = true;
  bool wrap = true;
  float lineSpacing = 1;
  // A ring of this colour around the glyphs (none while see-through): text that reads on any ground.
  Color outline{0, 0, 0, 0};
  // Byte offset in text where a caret is drawn; -1 for none.
  int caret = -1;
};

}  // namespace zirh
