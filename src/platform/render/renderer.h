// Renderer: the world service that draws a frame after the frame's destruction: every enabled
// camera by depth (its culling mask picks layers) with its sprites and world canvases in sorting
// order, then the screen canvases by sorting order over all of it; then presents the window.
#pragma once

#include <memory>
#include <string>

#include "platform/scene/math.h"
#include "platform/scene/world_system.h"

namespace zirh {

class World;
class Window;
class SpriteLibrary;
class Painter;

struct RenderStats {
  int sprites = 0;   // sprites drawn last frame (after culling)
  int graphics = 0;  // widget graphics drawn last frame
  int cameras = 0;
  int made = 0;  // pictures and text blocks made afresh last frame: the frame's slow work
};

class Renderer : public WorldSystem {
 public:
  explicit Renderer(World& world);
  ~Renderer() override;
  // The world's renderer, made on first use.
  static Renderer& Of(World& world);

  // Draw into that window from now on; null stops drawing.
  void SetTarget(Window* window);
  Window* target() const { return window_; }
  // The target's size, or the size set for a world without a window (layout and events).
  Vec2 screenSize() const;
  void SetScreenSize(Vec2 size) { fallbackSize_ = size; }

  // Writes the next drawn frame to a PNG before it is presented.
  void CaptureNextFrame(std::string path);
  // The result of the last capture: empty when it worked.
  const std::string& captureError() const { return captureError_; }
  bool captured() const { return captured_; }

  // Draws the world now without presenting (EndFrame does both).
  void Draw();
  const RenderStats& stats() const { return stats_; }
  // What frames are drawn with, to measure text as it is drawn; null before the first frame.
  Painter* painter() const;

  void EndFrame() override;
  int order() const override { return 100; }

 private:
  struct Impl;
  World& world_;
  Window* window_ = nullptr;
  Vec2 fallbackSize_{1280, 720};
  std::string capturePath_;
  std::string captureError_;
  bool captured_ = false;
  RenderStats stats_;
  std::unique_ptr<Impl> impl_;
};

// Runs frames of 1/60 s into window, and writes frame number frames (from 1) to path.
// Returns false with error filled when the picture cannot be written.
bool RunScreenshot(World& world, Window& window, const std::string& path, int frames, std::string& error);

}  // namespace zirh
