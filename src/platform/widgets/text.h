// Text: a widget showing UTF-8 text with rich-text colour and bold tags, line breaks, wrapping
// and alignment inside its rectangle.
#pragma once

#include <string>

#include "platform/render/graphic.h"
#include "platform/render/text_block.h"
#include "platform/scene/type_info.h"

namespace zirh {

class Text : public Graphic {
  ZIRH_COMPONENT(Text)
 public:
  Text();
  std::string text;
  int fontSize = 14;  // canvas units
  FontStyle fontStyle = FontStyle::Normal;
  TextAnchor alignment = TextAnchor::UpperLeft;
  bool richText = true;
  bool wrap = true;  // long lines break at spaces to fit the width
  float lineSpacing = 1;
  // A ring around the glyphs, for labels over the world (nametags); none while see-through.
  Color outlineColor{0, 0, 0, 0};

  void SetText(std::string value) { text = std::move(value); }
  void Draw(Painter& painter, const ScreenRect& r, float pixelsPerUnit) override;
  // What Draw hands the painter at this scale (tests measure it against the text's box).
  TextBlock Block(float pixelsPerUnit) const;

  // Byte offset in text where an input field's caret is drawn; -1 for none.
  int caret = -1;
};

}  // namespace zirh
