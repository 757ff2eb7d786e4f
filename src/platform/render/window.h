// Window: the surface frames are drawn on, a resizable SDL window with vsync or, headless, an
// offscreen software surface that needs no display.
#pragma once

#include <memory>
#include <string>

#include "platform/scene/math.h"

namespace zirh {

struct WindowOptions {
  std::string title = "Zırh";
  int width = 1280;
  int height = 720;
  bool headless = false;  // draw into memory only: no window, no display needed
  bool vsync = true;
  bool resizable = true;
  bool fullscreen = false;  // over the whole display, at its size
};

class Window {
 public:
  Window();
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Returns false and fills error when the window (or the surface) cannot be made.
  bool Open(const WindowOptions& options, std::string& error);
  void Close();
  bool isOpen() const;
  bool headless() const;

  // Drawing size in pixels (follows the window as it is resized).
  Vec2 size() const;
  // Headless only: a new surface size (a window is resized by its user).
  void Resize(int width, int height);

  // Shows what was drawn. Waits for the display with vsync.
  void Present();
  // Sleeps what is left of 1/targetFrameRate seconds since the last call; -1 does nothing.
  void PaceFrame(int targetFrameRate);
  // Writes what is drawn now (before Present) as a PNG.
  bool SaveScreenshot(const std::string& path, std::string& error);
  // Reads the colour at a pixel of what is drawn now (tests).
  Color ReadPixel(int x, int y);

  // The renderer SDL chose ("opengl", "software", ...), for reports.
  std::string rendererName() const;
  // The SDL_Renderer*, for the renderer's own code.
  void* nativeRenderer() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace zirh
