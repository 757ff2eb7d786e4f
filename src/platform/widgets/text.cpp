// Text drawing: canvas units become pixels through the canvas's scale.
#include "platform/widgets/text.h"

#include "platform/scene/type_builder.h"

namespace zirh {

// Gathers the label's fields and the canvas scale into a TextBlock, which Draw hands to the
// painter with the rectangle. Block changes nothing in the widget, so the same block can be had
// without drawing.
void Text::Describe(TypeBuilder<Text>& t) {
  t.Field("text", &Text::text)
      .Field("fontSize", &Text::fontSize)
      .Field("fontStyle", &Text::fontStyle)
      .Field("alignment", &Text::alignment)
      .Field("richText", &Text::richText)
      .Field("wrap", &Text::wrap)
      .Field("lineSpacing", &Text::lineSpacing)
      .Field("outlineColor", &Text::outlineColor)
      .Operation("SetText", &Text::SetText);
}
ZIRH_REGISTER_COMPONENT(Text, Graphic)

Text::Text() {
  color = Color::FromHex(0x323232);
  raycastTarget = false;  // labels do not hide the buttons they sit on
}

void Text::Draw(Painter& painter, const ScreenRect& r, float pixelsPerUnit) {
  // Empty text with a caret still goes on, so that an empty input field shows where typing starts.
  if (text.empty() && caret < 0) return;
  const TextBlock b = Block(pixelsPerUnit);
  // Too small to draw: size 14 at a scale of 0.1 comes to 1.4 pixels.
  if (b.pixelSize < 2) return;
  painter.DrawText(b, r);
}

TextBlock Text::Block(float pixelsPerUnit) const {
  TextBlock b;
  b.text = text;
  b.pixelSize = static_cast<float>(fontSize) * pixelsPerUnit;
  b.color = drawColor();
  b.alignment = alignment;
  b.bold = fontStyle == FontStyle::Bold;
  b.richText = richText;
  b.wrap = wrap;
  b.lineSpacing = lineSpacing;
  b.caret = caret;
  b.outline = outlineColor;
  return b;
}

}  // namespace zirh
