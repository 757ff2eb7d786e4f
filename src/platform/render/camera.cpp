// Camera settings and the mapping between world and screen.
#include "platform/render/camera.h"

#include <algorithm>

#include "platform/render/drawables.h"
#include "platform/scene/type_builder.h"
#include "platform/scene/world.h"

namespace zirh {

// Maps world positions to screen pixels and back through the camera's position, roll and
// orthographic size; both directions share PixelsPerUnit, so they undo each other in x and y.
// While enabled, the camera is listed in the world's Drawables.
void Camera::Describe(TypeBuilder<Camera>& t) {
  t.Field("orthographicSize", &Camera::orthographicSize)
      .Field("backgroundColor", &Camera::backgroundColor)
      .Field("clearFlags", &Camera::clearFlags)
      .Field("cullingMask", &Camera::cullingMask)
      .Field("depth", &Camera::depth);
}
ZIRH_REGISTER_COMPONENT(Camera, Component)

void Camera::CopyFrom(const Camera& other) {
  orthographicSize = other.orthographicSize;
  backgroundColor = other.backgroundColor;
  clearFlags = other.clearFlags;
  cullingMask = other.cullingMask;
  depth = other.depth;
}

float Camera::PixelsPerUnit(Vec2 screenSize) const {
  // The floor keeps a zero or negative size from dividing by zero or mirroring the view; size 5 on
  // a 720-pixel-high screen gives 72.
  return screenSize.y / (2.0f * std::max(orthographicSize, 1e-4f));
}

Vec2 Camera::WorldToScreen(Vec3 world, Vec2 screenSize) const {
  Vec3 eye = transform().position();
  Vec2 local = Rotate(Vec2{world.x - eye.x, world.y - eye.y}, -transform().rotation());
  float ppu = PixelsPerUnit(screenSize);
  // At 72 pixels per unit on 1280x720, local (1, 1) lands at (712, 288).
  return {screenSize.x / 2 + local.x * ppu, screenSize.y / 2 - local.y * ppu};
}

Vec3 Camera::ScreenToWorld(Vec2 screen, Vec2 screenSize) const {
  float ppu = PixelsPerUnit(screenSize);
  Vec2 local{(screen.x - screenSize.x / 2) / ppu, (screenSize.y / 2 - screen.y) / ppu};
  Vec2 turned = Rotate(local, transform().rotation());
  Vec3 eye = transform().position();
  // The world z passed to WorldToScreen is not recovered.
  return {eye.x + turned.x, eye.y + turned.y, 0};
}

void Camera::OnEnable() { world().Service<Drawables>().cameras.Add(*this); }
void Camera::OnDisable() { world().Service<Drawables>().cameras.Remove(*this); }

}  // namespace zirh
