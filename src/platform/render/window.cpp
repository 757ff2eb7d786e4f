// Window over SDL: a real window with an accelerated renderer, or a software renderer drawing
// into a memory surface when headless.
#include "platform/render/window.h"

#include <SDL.h>
#include <SDL_image.h>

#include <string_view>

namespace zirh {

// Owns the SDL objects behind a Window and moves them through opening, drawing and closing. Open
// first closes what was there, then builds either a memory surface with a software renderer or a
// real window with an accelerated one, falling back to software. A non-null renderer is what
// counts as open, and the drawing and reading calls test it. Close releases everything and resets
// the state, so it can run at any point of a partly finished Open.
struct Window::State {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Surface* surface = nullptr;
  bool headless = false;
  uint32_t subsystems = 0;
  uint64_t lastPace = 0;
};

Window::Window() : state_(std::make_unique<State>()) {}
Window::~Window() { Close(); }

namespace {
// A GL that rasterises on the CPU (Mesa's llvmpipe under Xvfb or without a GPU driver) runs the
// game several times slower than SDL's own software renderer with the caches the painter keeps.
bool SoftwareGl(SDL_Renderer* renderer) {
  SDL_RendererInfo info{};
  // Only the OpenGL drivers are questioned further; for others the GL lookup below has no meaning.
  if (SDL_GetRendererInfo(renderer, &info) != 0 || std::string_view(info.name).find("opengl") == std::string_view::npos)
    return false;
  using GetString = const unsigned char* (*)(unsigned int);
  // Looked up at run time through SDL, so this code needs no direct link to a GL library. It
  // relies on the current GL context, which is why it runs right after the renderer is created.
  auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  const unsigned char* name = getString ? getString(0x1F01 /* GL_RENDERER */) : nullptr;
  if (!name) return false;
  std::string_view gl(reinterpret_cast<const char*>(name));
  for (std::string_view cpu : {"llvmpipe", "softpipe", "Software Rasterizer", "swrast"})
    if (gl.find(cpu) != std::string_view::npos) return true;
  return false;
}

SDL_Renderer* SurfaceRenderer(SDL_Surface* surface) {
  SDL_Renderer* r = SDL_CreateSoftwareRenderer(surface);
  if (r) SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
  return r;
}
}  // namespace

bool Window::Open(const WindowOptions& o, std::string& error) {
  Close();
  State& s = *state_;
  // Set after Close, which resets the whole state.
  s.headless = o.headless;
  if (o.width <= 0 || o.height <= 0) {
    error = "window size must be positive, got " + std::to_string(o.width) + "x" + std::to_string(o.height);
    return false;
  }
  // Headless mode leaves the video subsystem out, since that is the part that needs a display.
  s.subsystems = o.headless ? SDL_INIT_EVENTS : SDL_INIT_VIDEO | SDL_INIT_EVENTS;
  if (SDL_InitSubSystem(s.subsystems) != 0) {
    error = std::string("cannot start SDL video: ") + SDL_GetError() + " (no display? run with --headless)";
    // Cleared so that a later Close does not quit subsystems that never started.
    s.subsystems = 0;
    return false;
  }
  if (o.headless) {
    s.surface = SDL_CreateRGBSurfaceWithFormat(0, o.width, o.height, 32, SDL_PIXELFORMAT_ARGB8888);
    s.renderer = s.surface ? SurfaceRenderer(s.surface) : nullptr;
    if (!s.renderer) {
      // The SDL error is read before Close, whose own SDL calls could replace it.
      error = std::string("cannot make an offscreen surface: ") + SDL_GetError();
      Close();
      return false;
    }
    return true;
  }
  // Textures created from here on are scaled with linear filtering.
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
  // The software renderer shows its frames straight through the window system, not through GL.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  uint32_t flags = SDL_WINDOW_SHOWN | (o.resizable ? SDL_WINDOW_RESIZABLE : 0) | (o.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  // Used for the first window and again for its replacement. It overwrites s.window, so an earlier
  // window must be destroyed before the second call.
  auto openWindow = [&] {
    s.window = SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, o.width, o.height, flags);
    if (!s.window) error = std::string("cannot open a window: ") + SDL_GetError() + " (no display? run with --headless)";
    return s.window != nullptr;
  };
  if (!openWindow()) {
    Close();
    return false;
  }
  uint32_t rflags = SDL_RENDERER_ACCELERATED | (o.vsync ? SDL_RENDERER_PRESENTVSYNC : 0);
  s.renderer = SDL_CreateRenderer(s.window, -1, rflags);
  // A driver picked through the SDL hint is kept even when its GL runs on the CPU.
  if (s.renderer && SoftwareGl(s.renderer) && !SDL_GetHint(SDL_HINT_RENDER_DRIVER)) {
    // A GL window cannot take the software renderer: open the window anew without GL.
    SDL_DestroyRenderer(s.renderer);
    SDL_DestroyWindow(s.window);
    // Null leads to the software fallback below, and keeps Close from destroying the renderer a
    // second time if reopening fails.
    s.renderer = nullptr;
    if (!openWindow()) {
      Close();
      return false;
    }
  }
  // Reached both when no accelerated renderer could be made and when a CPU-bound GL one was just
  // discarded.
  if (!s.renderer) s.renderer = SDL_CreateRenderer(s.window, -1, SDL_RENDERER_SOFTWARE);
  if (!s.renderer) {
    error = std::string("cannot create a renderer for the window: ") + SDL_GetError();
    Close();
    return false;
  }
  SDL_SetRenderDrawBlendMode(s.renderer, SDL_BLENDMODE_BLEND);
  return true;
}

void Window::Close() {
  State& s = *state_;
  // The renderer goes first because it draws into the surface or window freed after it.
  if (s.renderer) SDL_DestroyRenderer(s.renderer);
  if (s.surface) SDL_FreeSurface(s.surface);
  if (s.window) SDL_DestroyWindow(s.window);
  // Holds exactly the flags Open started, so each successful init is matched by one quit.
  if (s.subsystems) SDL_QuitSubSystem(s.subsystems);
  // Back to null pointers, so closing again, as the destructor does, has no effect.
  s = State{};
}

bool Window::isOpen() const { return state_->renderer != nullptr; }
bool Window::headless() const { return state_->headless; }
void* Window::nativeRenderer() const { return state_->renderer; }

std::string Window::rendererName() const {
  SDL_RendererInfo info{};
  if (!state_->renderer || SDL_GetRendererInfo(state_->renderer, &info) != 0) return "none";
  return info.name;
}

Vec2 Window::size() const {
  int w = 0, h = 0;
  // Without a renderer the size stays 0 by 0.
  if (state_->renderer) SDL_GetRendererOutputSize(state_->renderer, &w, &h);
  return {static_cast<float>(w), static_cast<float>(h)};
}

void Window::Resize(int width, int height) {
  State& s = *state_;
  if (!s.headless || !s.surface || width <= 0 || height <= 0) return;
  // The software renderer draws into the surface: both are made anew, so drawn textures must be
  // too (the renderer notices the new native renderer).
  SDL_DestroyRenderer(s.renderer);
  SDL_FreeSurface(s.surface);
  s.surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
  // If either step fails the renderer is null and isOpen turns false.
  s.renderer = s.surface ? SurfaceRenderer(s.surface) : nullptr;
}

void Window::Present() {
  if (state_->renderer) SDL_RenderPresent(state_->renderer);
}

void Window::PaceFrame(int targetFrameRate) {
  if (targetFrameRate <= 0) return;
  uint64_t freq = SDL_GetPerformanceFrequency();
  // Ticks per frame: at a billion ticks a second and 60 frames, 16,666,666.
  uint64_t frame = freq / static_cast<uint64_t>(targetFrameRate);
  uint64_t now = SDL_GetPerformanceCounter();
  // A lastPace of 0 marks the first call, which has nothing to measure from and does not wait.
  if (state_->lastPace && now - state_->lastPace < frame) {
    // Rounded down to whole milliseconds: with 10,000,000 of those 16,666,666 ticks gone, it
    // sleeps 6 ms.
    uint64_t waitMs = (frame - (now - state_->lastPace)) * 1000 / freq;
    if (waitMs > 0) SDL_Delay(static_cast<uint32_t>(waitMs));
  }
  // The clock is read again after the sleep, so the next frame is timed from here and a late frame
  // is not made up for by shortening later ones.
  state_->lastPace = SDL_GetPerformanceCounter();
}

bool Window::SaveScreenshot(const std::string& path, std::string& error) {
  if (!state_->renderer) {
    error = "no window to take a screenshot of";
    return false;
  }
  Vec2 sz = size();
  SDL_Surface* shot = SDL_CreateRGBSurfaceWithFormat(0, static_cast<int>(sz.x), static_cast<int>(sz.y), 32, SDL_PIXELFORMAT_ARGB8888);
  // The null test stops the read when the surface could not be made; the one message below covers
  // that, a failed read and a failed write.
  bool ok = shot && SDL_RenderReadPixels(state_->renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, shot->pixels, shot->pitch) == 0;
  if (ok) ok = IMG_SavePNG(shot, path.c_str()) == 0;
  if (!ok) error = "cannot write the screenshot " + path + ": " + SDL_GetError() + " (is the folder there and writable?)";
  if (shot) SDL_FreeSurface(shot);
  return ok;
}

Color Window::ReadPixel(int x, int y) {
  uint32_t px = 0;
  SDL_Rect r{x, y, 1, 1};
  // The last argument is the row pitch, 4 bytes for the single pixel. A closed window or a failed
  // read gives transparent black.
  if (!state_->renderer || SDL_RenderReadPixels(state_->renderer, &r, SDL_PIXELFORMAT_ARGB8888, &px, 4) != 0) return {0, 0, 0, 0};
  // Alpha is in the top byte but goes last in Color: 0xFF336699 becomes 0.2, 0.4, 0.6, 1.
  return {((px >> 16) & 0xff) / 255.0f, ((px >> 8) & 0xff) / 255.0f, (px & 0xff) / 255.0f, (px >> 24) / 255.0f};
}

}  // namespace zirh
