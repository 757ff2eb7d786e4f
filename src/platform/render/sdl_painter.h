// SdlPainter: the Painter over an SDL renderer, with the sprite textures, fonts and laid-out
// text blocks it keeps between frames. Internal to the renderer; includes SDL.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <unordered_map>

#include <SDL.h>
#include <SDL_ttf.h>

#include "platform/render/painter.h"
#include "platform/render/sprite_library.h"

namespace zirh {

class Log;

class SdlPainter : public Painter {
 public:
  SdlPainter(SDL_Renderer* renderer, std::shared_ptr<SpriteLibrary> sprites, Log& log);
  ~SdlPainter() override;

  SDL_Renderer* renderer() const { return renderer_; }
  // The picture for a sprite name, or null (an unknown or broken sprite is logged once).
  const SpritePicture* Picture(const SpriteRef& sprite);
  // Draws a sprite picture with its pivot at a screen point, rotated clockwise by angle degrees.
  void DrawPicture(const SpriteRef& sprite, const SpritePicture& pic, Vec2 pivotAt, Vec2 sizePx, float angle,
                   Color tint, bool flipX, bool flipY);

  void FillRect(const ScreenRect& r, Color c) override;
  void DrawSprite(const SpriteRef& sprite, const ScreenRect& r, Color tint, const SpriteDraw& how) override;
  void DrawText(const TextBlock& text, const ScreenRect& r) override;
  Vec2 MeasureText(const TextBlock& text, float boxWidth) override;

  // Drops text blocks that were not drawn for a while.
  void EndFrame();
  int madeThisFrame() const { return made_; }

 private:
  struct Block;
  struct Piece;
  SDL_Texture* SpriteTexture(const SpriteRef& sprite, const SpritePicture& pic);
  // The software renderer scales and turns through surfaces as large as the drawing: it copies
  // pictures made at their size and turn (to a step of 360/128 degrees) instead, and large
  // upright ones by the tiles on screen. All are kept while in use, by what they depend on.
  static constexpr int kMaxCachedPx = 1024;
  static constexpr int kTilePx = 256;
  bool DrawCached(const SpriteRef& sprite, Vec2 at, Vec2 sizePx, float angle, Color tint, bool flipX, bool flipY);
  bool DrawTiled(const SpriteRef& sprite, const SpritePicture& pic, Vec2 at, Vec2 sizePx, Color tint, bool flipX, bool flipY);
  // Widget images, likewise: pictures made at their size on screen, sliced ones by nine pieces.
  static constexpr int kMaxImagePx = 4096;
  bool DrawImageCached(const SpriteRef& sprite, const SpritePicture& pic, const ScreenRect& r, Color tint, const SpriteDraw& how);
  void CopyTinted(SDL_Texture* texture, int x, int y, int w, int h, Color tint, const SDL_Rect* part = nullptr);
  struct Cached {
    SDL_Texture* texture = nullptr;  // null: the picture could not be made; not tried again while kept
    Vec2 pivot;
    int width = 0, height = 0;
    uint64_t lastUsed = 0;
  };
  // Past these, pictures not drawn in the last frame go at once.
  static constexpr size_t kMaxCached = 4096;
  static constexpr size_t kMaxCachedBytes = size_t{96} << 20;
  size_t cachedBytes_ = 0;
  // The kept picture for a key, made by make on first use.
  const Cached& CachedPicture(const std::string& key, const std::function<std::optional<SpritePicture>()>& make);
  std::unordered_map<std::string, Cached> cached_;
  bool software_ = false;
  TTF_Font* Font(int pixelSize, bool bold, int outline = 0);
  std::shared_ptr<Block> Layout(const TextBlock& text, int wrapWidth);

  SDL_Renderer* renderer_;
  std::shared_ptr<SpriteLibrary> sprites_;
  Log& log_;
  std::unordered_map<std::string, SDL_Texture*> spriteTextures_;
  std::set<std::string> reported_;
  std::map<std::tuple<int, bool, int>, TTF_Font*> fonts_;
  std::unordered_map<std::string, std::shared_ptr<Block>> blocks_;
  uint64_t frame_ = 0;
  int made_ = 0;
  bool ttfStarted_ = false;
  bool fontMissingReported_ = false;
};

}  // namespace zirh
