// Camera: an orthographic view of the world, drawn by the renderer in order of depth.
#pragma once

#include <cstdint>

#include "platform/render/drawables.h"
#include "platform/scene/component.h"
#include "platform/scene/field_codec.h"
#include "platform/scene/layer_mask.h"
#include "platform/scene/math.h"
#include "platform/scene/type_info.h"

namespace zirh {

enum class CameraClearFlags { SolidColor, Nothing };
template <> struct EnumNames<CameraClearFlags> {
  static constexpr bool defined = true;
  static constexpr const char* names[] = {"SolidColor", "Nothing"};
};

class Camera : public Component {
  ZIRH_COMPONENT(Camera)
 public:
  // Half the height of the view, in world units.
  float orthographicSize = 5;
  Color backgroundColor = Color::FromHex(0x314d79);
  CameraClearFlags clearFlags = CameraClearFlags::SolidColor;
  // Bit n set: objects on layer n are drawn.
  LayerMask cullingMask = 0xffffffffu;
  // Cameras draw from the lowest depth up; later ones draw over earlier ones.
  float depth = -1;

  // Takes every setting of the other camera (not its position or its object's state).
  void CopyFrom(const Camera& other);
  bool Renders(int layer) const { return layer >= 0 && layer < 32 && (cullingMask >> layer) & 1u; }

  // Pixels per world unit on a screen of that height.
  float PixelsPerUnit(Vec2 screenSize) const;
  // Between world positions and screen pixels (origin top left, y down), with the camera's roll.
  Vec2 WorldToScreen(Vec3 world, Vec2 screenSize) const;
  Vec3 ScreenToWorld(Vec2 screen, Vec2 screenSize) const;

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class DrawList<Camera>;
  size_t drawSlot_ = static_cast<size_t>(-1);
};

}  // namespace zirh
