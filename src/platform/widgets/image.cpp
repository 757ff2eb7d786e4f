// Image drawing.
#include "platform/widgets/image.h"

#include "platform/scene/type_builder.h"

namespace zirh {

// Lets data set the drawing fields and paints the widget in its draw colour: a flat rectangle when
// there is no sprite, otherwise the sprite with the type, fill and aspect handed on to the
// painter.
void Image::Describe(TypeBuilder<Image>& t) {
  t.Field("sprite", &Image::sprite)
      .Field("imageType", &Image::imageType)
      .Field("fillAmount", &Image::fillAmount)
      .Field("preserveAspect", &Image::preserveAspect);
}
ZIRH_REGISTER_COMPONENT(Image, Graphic)

void Image::Draw(Painter& painter, const ScreenRect& r, float) {
  Color c = drawColor();
  if (c.a <= 0) return;
  if (sprite.empty()) {
    ScreenRect shown = r;
    // Fill is held to 0..1: 0.25 of a 200-wide rectangle paints 50, and 1.7 paints 200.
    if (imageType == ImageType::Filled) shown.w *= fillAmount < 0 ? 0 : fillAmount > 1 ? 1 : fillAmount;
    painter.FillRect(shown, c);
    return;
  }
  SpriteDraw how;
  how.type = imageType;
  how.fillAmount = fillAmount;
  how.preserveAspect = preserveAspect;
  painter.DrawSprite(sprite, r, c, how);
}

}  // namespace zirh
