// Painter: what widgets may draw with (rectangles, sprites, text), in screen pixels, without
// seeing the graphics library underneath.
#pragma once

#include <string_view>

#include "platform/render/sprite.h"
#include "platform/render/text_block.h"
#include "platform/scene/math.h"

namespace zirh {

// Screen pixels, origin top left, y down.
struct ScreenRect {
  float x = 0, y = 0, w = 0, h = 0;
};

enum class ImageType { Simple, Sliced, Filled };
template <> struct EnumNames<ImageType> {
  static constexpr bool defined = true;
  static constexpr const char* names[] = {"Simple", "Sliced", "Filled"};
};

struct SpriteDraw {
  ImageType type = ImageType::Simple;
  float fillAmount = 1;  // Filled: the part shown, from the left
  bool preserveAspect = false;
  float rotation = 0;  // degrees counter-clockwise about the rectangle's centre
  bool flipX = false, flipY = false;
};

class Painter {
 public:
  virtual ~Painter() = default;
  virtual void FillRect(const ScreenRect& r, Color c) = 0;
  // A sprite stretched over the rectangle; an unknown sprite draws a plain tinted rectangle.
  virtual void DrawSprite(const SpriteRef& sprite, const ScreenRect& r, Color tint, const SpriteDraw& how) = 0;
  virtual void DrawText(const TextBlock& text, const ScreenRect& r) = 0;
  // Width and height in pixels of the text as DrawText lays it out in a box boxWidth pixels wide
  // (a line wider than the box is a word that does not fit: it runs past the box).
  virtual Vec2 MeasureText(const TextBlock& text, float boxWidth) = 0;
};

}  // namespace zirh
