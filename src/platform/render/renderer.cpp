// The frame's drawing: cameras by depth with their sprites and world canvases, then the screen
// canvases; screenshots; and the headless screenshot run.
#include "platform/render/renderer.h"

#include <algorithm>

#include "platform/render/camera.h"
#include "platform/render/canvas.h"
#include "platform/render/drawables.h"
#include "platform/render/graphic.h"
#include "platform/render/sdl_painter.h"
#include "platform/render/sprite_renderer.h"
#include "platform/render/window.h"
#include "platform/scene/content.h"
#include "platform/scene/world.h"

namespace zirh {

// Draws a world into a window frame by frame and can save a frame as a picture. EndFrame calls
// Draw, then writes a requested screenshot, then presents; without an open window it does nothing.
// Draw copies and sorts the lists of the Drawables service, lays out the canvases, lets the
// cameras draw their sprites merged with world canvases, and puts the screen canvases on top. The
// painter held here is made by the first Draw and belongs to one SDL renderer. RunScreenshot
// drives whole world frames and asks for a capture just before the last one.
struct Renderer::Impl {
  std::unique_ptr<SdlPainter> painter;
  void* native = nullptr;  // the SDL renderer the painter's textures belong to
  // Working copies that Draw fills afresh before it uses them; kept as members so their storage is
  // reused from frame to frame.
  std::vector<SpriteRenderer*> sorted;
  std::vector<Camera*> cameras;
  std::vector<Canvas*> canvases;
};

Renderer::Renderer(World& world) : world_(world), impl_(std::make_unique<Impl>()) {}
Renderer::~Renderer() = default;

Renderer& Renderer::Of(World& world) { return world.Service<Renderer>(world); }

// The painter's textures belong to the old window's SDL renderer, so it is dropped here, and
// painter() is null until Draw makes another.
void Renderer::SetTarget(Window* window) {
  window_ = window;
  impl_->painter.reset();
  impl_->native = nullptr;
}

Vec2 Renderer::screenSize() const {
  if (window_ && window_->isOpen()) return window_->size();
  return fallbackSize_;
}

// One request is pending at most: asking again before the frame is drawn replaces the path.
void Renderer::CaptureNextFrame(std::string path) {
  capturePath_ = std::move(path);
  captured_ = false;
  captureError_.clear();
}

namespace {

// Draws the object's enabled graphics in component order, so later ones land on top, and returns
// how many there were for the stats.
int GraphicsOf(GameObject& o, Painter& painter, const ScreenRect& r, float ppu) {
  int n = 0;
  for (auto& c : o.components())
    if (auto* g = dynamic_cast<Graphic*>(c.get()); g && g->enabled()) {
      g->Draw(painter, r, ppu);
      ++n;
    }
  return n;
}

int DrawCanvas(Canvas& canvas, const CanvasMapping& m, Painter& painter) {
  int n = 0;
  for (const UiNode& node : canvas.nodes()) {
    if (node.object->destroyed()) continue;
    n += GraphicsOf(*node.object, painter, m.ToScreen(node.rect), m.pixelsPerUnit.y);
  }
  return n;
}

}  // namespace

Painter* Renderer::painter() const { return impl_->painter.get(); }

void Renderer::Draw() {
  stats_ = {};
  if (!window_ || !window_->isOpen()) return;
  Impl& im = *impl_;
  // A texture works only with the SDL renderer that made it, so a changed native renderer means a
  // new painter with empty caches.
  if (!im.painter || im.native != window_->nativeRenderer()) {
    im.native = window_->nativeRenderer();
    im.painter = std::make_unique<SdlPainter>(static_cast<SDL_Renderer*>(im.native),
                                              SpriteLibrary::ForContent(world_.content().directory()), world_.log());
  }
  SdlPainter& p = *im.painter;
  SDL_Renderer* sdl = p.renderer();
  const Vec2 screen = screenSize();
  Drawables& d = world_.Service<Drawables>();

  SDL_SetRenderDrawColor(sdl, 0, 0, 0, 255);
  SDL_RenderClear(sdl);

  // Sorting copies leaves the service's lists in their own order; the sorts are stable, so ties
  // are settled by that order.
  im.cameras = d.cameras.items();
  std::stable_sort(im.cameras.begin(), im.cameras.end(), [](Camera* a, Camera* b) { return a->depth < b->depth; });
  im.sorted = d.sprites.items();
  std::stable_sort(im.sorted.begin(), im.sorted.end(), [](SpriteRenderer* a, SpriteRenderer* b) {
    if (a->sortingOrder != b->sortingOrder) return a->sortingOrder < b->sortingOrder;
    return a->transform().position().z > b->transform().position().z;  // farther first
  });
  im.canvases = d.canvases.items();
  std::stable_sort(im.canvases.begin(), im.canvases.end(), [](Canvas* a, Canvas* b) { return a->sortingOrder < b->sortingOrder; });
  for (Canvas* c : im.canvases) c->Layout(screen);

  for (Camera* cam : im.cameras) {
    ++stats_.cameras;
    // The fill covers the whole screen: a later camera with an opaque background hides what
    // earlier cameras drew.
    if (cam->clearFlags == CameraClearFlags::SolidColor) p.FillRect({0, 0, screen.x, screen.y}, cam->backgroundColor);
    const float ppu = cam->PixelsPerUnit(screen);
    const float camRotation = cam->transform().rotation();
    // World canvases take their place among the sprites by sorting order (after sprites of the
    // same order): a unit's bars over the units, under the bush it hides in.
    auto canvas = im.canvases.begin();
    // The iterator only moves forward, which works because sprites and canvases are both sorted
    // upwards. With canvases at 0 and 5 and sprites at 0, 3, 5 and 7, canvas 0 is drawn before
    // sprite 3 and canvas 5 before sprite 7.
    auto drawCanvasesUpTo = [&](int order, bool all) {
      for (; canvas != im.canvases.end() && (all || (*canvas)->sortingOrder < order); ++canvas)
        if ((*canvas)->renderMode == RenderMode::WorldSpace && cam->Renders((*canvas)->gameObject().layer))
          stats_.graphics += DrawCanvas(**canvas, (*canvas)->WorldMapping(*cam, screen), p);
    };
    for (SpriteRenderer* s : im.sorted) {
      drawCanvasesUpTo(s->sortingOrder, false);
      GameObject& o = s->gameObject();
      if (!cam->Renders(o.layer) || s->sprite.empty() || o.pendingDestroy()) continue;
      const SpritePicture* pic = p.Picture(s->sprite);
      if (!pic) continue;
      Vec3 scale = o.transform().lossyScale();
      // The size uses the scale without its sign; the sign goes into the flips below, where a
      // negative scale and a set flip cancel out.
      Vec2 size{pic->size.x * std::abs(scale.x) * ppu, pic->size.y * std::abs(scale.y) * ppu};
      Vec2 at = cam->WorldToScreen(o.transform().position(), screen);
      float reach = std::max(size.x, size.y);
      if (at.x + reach < 0 || at.y + reach < 0 || at.x - reach > screen.x || at.y - reach > screen.y) continue;
      // The painter turns clockwise and scene rotation runs the other way, hence the minus: a
      // sprite at 90 seen by a camera at 30 is drawn at -60.
      p.DrawPicture(s->sprite, *pic, at, size, -(o.transform().rotation() - camRotation), s->color,
                    s->flipX != (scale.x < 0), s->flipY != (scale.y < 0));
      ++stats_.sprites;
    }
    drawCanvasesUpTo(0, true);
  }
  // Screen canvases last, over every camera's world.
  for (Canvas* c : im.canvases)
    if (c->renderMode == RenderMode::ScreenSpaceOverlay) stats_.graphics += DrawCanvas(*c, c->ScreenMapping(screen), p);
  // Read before the painter's EndFrame, which sets its count back to zero.
  stats_.made = p.madeThisFrame();
  p.EndFrame();
}

void Renderer::EndFrame() {
  if (!window_ || !window_->isOpen()) return;
  Draw();
  if (!capturePath_.empty()) {
    // Taking the path out makes the request good for one frame, even when the write fails.
    std::string path = std::move(capturePath_);
    capturePath_.clear();
    // The picture is taken before Present, because the back buffer's contents cannot be relied on
    // afterwards.
    captured_ = window_->SaveScreenshot(path, captureError_);
  }
  window_->Present();
}

bool RunScreenshot(World& world, Window& window, const std::string& path, int frames, std::string& error) {
  if (frames < 1) {
    error = "--frames must be at least 1, got " + std::to_string(frames);
    return false;
  }
  if (!window.isOpen()) {
    error = "the window is not open";
    return false;
  }
  Renderer& renderer = Renderer::Of(world);
  renderer.SetTarget(&window);
  for (int i = 1; i <= frames; ++i) {
    // With frames at 3, two frames run first and the request is made before the third.
    if (i == frames) renderer.CaptureNextFrame(path);
    world.Frame(1.0f / 60.0f);
  }
  // No capture and no error text means EndFrame did not get as far as saving, for example because
  // the window closed during the run.
  if (!renderer.captured()) {
    error = renderer.captureError().empty() ? "no frame was drawn" : renderer.captureError();
    return false;
  }
  return true;
}

}  // namespace zirh
