// SpriteRenderer: draws a vector sprite at its object's transform, tinted, in sorting order.
#pragma once

#include "platform/render/drawables.h"
#include "platform/render/sprite.h"
#include "platform/scene/component.h"
#include "platform/scene/math.h"
#include "platform/scene/type_info.h"

namespace zirh {

class SpriteRenderer : public Component {
  ZIRH_COMPONENT(SpriteRenderer)
 public:
  SpriteRef sprite;
  // Multiplies the sprite's colours; alpha below 1 makes it translucent.
  Color color{1, 1, 1, 1};
  // Higher orders draw over lower ones; equal orders draw the nearer z (lower) last.
  int sortingOrder = 0;
  bool flipX = false;
  bool flipY = false;

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class DrawList<SpriteRenderer>;
  size_t drawSlot_ = static_cast<size_t>(-1);
};

}  // namespace zirh
