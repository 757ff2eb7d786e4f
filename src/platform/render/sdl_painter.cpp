// Drawing sprites and text with SDL: sprite pictures become textures once; a text block is laid
// out (rich-text runs, line breaks, wrapping at spaces) and rendered into one texture, kept while
// it is drawn every frame.
#include "platform/render/sdl_painter.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <vector>

#include "platform/render/rich_text.h"
#include "platform/render/sliced_picture.h"
#include "platform/render/utf8.h"
#include "platform/scene/data_error.h"
#include "platform/scene/log.h"

namespace zirh {

namespace {
// Draws rectangles, sprites and text through one SDL renderer and keeps the textures under keys
// for reuse. A sprite name leads to a picture in the library and then to a texture; the software
// renderer prefers pictures made at their exact screen size, with scaled textures as the fallback.
// Layout wraps, measures and paints a text into one texture, which DrawText keeps and places. Text
// blocks and sized pictures are stamped with the frame counter when used, and EndFrame, called
// after the frame's drawing, drops stale ones and moves the counter on.
constexpr const char* kFontRegular = "DejaVuSans.ttf";
constexpr const char* kFontBold = "DejaVuSans-Bold.ttf";
constexpr const char* kFontDir = "/usr/share/fonts/truetype/dejavu/";
// About two seconds at 60 frames a second. The regular sweep in EndFrame runs every 30 frames, so
// an unused entry goes 121 to 150 frames after its last use.
constexpr uint64_t kKeepBlockFrames = 120;

// Clamps before rounding: 0.5 gives 127.5 and so 128, and 1.2 gives 255.
uint8_t Byte(float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); }
SDL_FRect ToSdl(const ScreenRect& r) { return {r.x, r.y, r.w, r.h}; }

std::string FontPath(bool bold) {
  // An empty variable counts as unset. The slash is added only after the variable's directory,
  // because kFontDir already ends in one.
  const char* dir = std::getenv("ZIRH_FONT_DIR");
  return std::string(dir && *dir ? dir : kFontDir) + (dir && *dir ? "/" : "") + (bold ? kFontBold : kFontRegular);
}
}  // namespace

// One run of one style on one line.
struct SdlPainter::Piece {
  std::string text;
  bool bold = false;
  SDL_Color color{};
  // Pixels from the left edge of the line, before alignment; Layout adds the line's own shift when
  // it paints.
  int x = 0, width = 0;
};

struct SdlPainter::Block {
  // Owned by the block and freed with it, so blocks must go before the SDL renderer does. Null
  // when there is nothing to show or the texture could not be made.
  SDL_Texture* texture = nullptr;
  int width = 0, height = 0;
  int lineHeight = 0;
  std::vector<int> lineWidths;
  // A negative caretX means the block has no caret, which is what DrawText tests.
  float caretX = -1, caretY = 0;  // relative to the block's left, top
  uint64_t lastUsed = 0;
  ~Block() {
    if (texture) SDL_DestroyTexture(texture);
  }
};

SdlPainter::SdlPainter(SDL_Renderer* renderer, std::shared_ptr<SpriteLibrary> sprites, Log& log)
    : renderer_(renderer), sprites_(std::move(sprites)), log_(log) {
  SDL_RendererInfo info{};
  // When the query fails the renderer counts as not software, and drawing goes straight to scaled
  // textures.
  software_ = SDL_GetRendererInfo(renderer_, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE);
  // TTF_Init counts its calls, so a successful start here is paired with one TTF_Quit in the
  // destructor, and several painters can live side by side.
  ttfStarted_ = TTF_Init() == 0;
  if (!ttfStarted_) log_.Error("cannot start the font library: {}; texts are not drawn", TTF_GetError());
}

SdlPainter::~SdlPainter() {
  // The order matters at the end: fonts must be closed before TTF_Quit. The textures need the SDL
  // renderer to be still alive. Null entries in the maps are remembered failures with nothing to
  // free.
  blocks_.clear();
  for (auto& [key, t] : cached_)
    if (t.texture) SDL_DestroyTexture(t.texture);
  for (auto& [name, t] : spriteTextures_)
    if (t) SDL_DestroyTexture(t);
  for (auto& [key, f] : fonts_)
    if (f) TTF_CloseFont(f);
  if (ttfStarted_) TTF_Quit();
}

void SdlPainter::FillRect(const ScreenRect& r, Color c) {
  SDL_SetRenderDrawColor(renderer_, Byte(c.r), Byte(c.g), Byte(c.b), Byte(c.a));
  SDL_FRect fr = ToSdl(r);
  // An opaque fill is a plain one: blending it costs the software renderer a read per pixel.
  const bool opaque = Byte(c.a) == 255;
  if (opaque) SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
  SDL_RenderFillRectF(renderer_, &fr);
  // Blending goes back on so that a later see-through fill mixes with what is below it.
  if (opaque) SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
}

// Returns null for an empty, unknown or unreadable sprite, so callers must check the result before
// they use it.
const SpritePicture* SdlPainter::Picture(const SpriteRef& sprite) {
  if (sprite.empty()) return nullptr;
  const SpritePicture* pic = nullptr;
  try {
    pic = sprites_ ? sprites_->Find(sprite.name) : nullptr;
    // The insert succeeds only for a name not reported before, so a bad name is logged once and
    // not in every frame. Unknown and unreadable sprites share the set.
    if (!pic && reported_.insert(sprite.name).second)
      log_.Error("no sprite named '{}' in content/sprites; it is not drawn", sprite.name);
  } catch (const DataError& e) {
    if (reported_.insert(sprite.name).second) log_.Error("{}", e.what());
  }
  return pic;
}

SDL_Texture* SdlPainter::SpriteTexture(const SpriteRef& sprite, const SpritePicture& pic) {
  auto it = spriteTextures_.find(sprite.name);
  // A null found here is an earlier failure: the texture is not tried again and the error is not
  // repeated.
  if (it != spriteTextures_.end()) return it->second;
  // The surface borrows the picture's pixels without copying them, so the picture must live until
  // the texture is made. SDL asks for a non-const pointer, though the pixels are only read. The
  // pitch is four bytes a pixel.
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(pic.pixels.data()), pic.width, pic.height, 32,
                                                      pic.width * 4, SDL_PIXELFORMAT_ARGB8888);
  SDL_Texture* t = s ? SDL_CreateTextureFromSurface(renderer_, s) : nullptr;
  if (s) SDL_FreeSurface(s);
  if (t) {
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
  } else {
    log_.Error("cannot make a texture for sprite '{}': {}", sprite.name, SDL_GetError());
  }
  spriteTextures_[sprite.name] = t;
  return t;
}

namespace {

// A corner in screen pixels together with its place in the texture, from 0 to 1, so that a cut
// edge still shows the right part of the picture.
struct ClipVertex {
  float x, y, u, v;
};

// Cuts a convex polygon to the half-plane where inside(p) >= 0 (Sutherland-Hodgman).
template <class F> std::vector<ClipVertex> ClipBy(const std::vector<ClipVertex>& in, F inside) {
  std::vector<ClipVertex> out;
  for (size_t i = 0; i < in.size(); ++i) {
    const ClipVertex& a = in[i];
    // The modulo pairs the last corner with the first, which closes the polygon.
    const ClipVertex& b = in[(i + 1) % in.size()];
    float da = inside(a), db = inside(b);
    if (da >= 0) out.push_back(a);
    if ((da >= 0) != (db >= 0)) {
      // How far along from a to b the edge crosses the line: da 30 and db -10 give 30 / 40 = 0.75.
      // One of the two is negative and the other is not, so the divisor cannot be zero.
      float t = da / (da - db);
      out.push_back({a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.u + (b.u - a.u) * t, a.v + (b.v - a.v) * t});
    }
  }
  return out;
}

// Makes a texture without storing it or logging a failure; CachedPicture keeps the result and
// EndFrame or the destructor frees it.
SDL_Texture* TextureOf(SDL_Renderer* renderer, const SpritePicture& pic) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(pic.pixels.data()), pic.width, pic.height, 32,
                                                      pic.width * 4, SDL_PIXELFORMAT_ARGB8888);
  SDL_Texture* t = s ? SDL_CreateTextureFromSurface(renderer, s) : nullptr;
  if (s) SDL_FreeSurface(s);
  if (!t) return nullptr;
  // A picture without see-through pixels is copied, not blended: the ground fills the screen.
  bool opaque = std::all_of(pic.pixels.begin(), pic.pixels.end(), [](uint32_t px) { return (px >> 24) == 0xff; });
  SDL_SetTextureBlendMode(t, opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
  return t;
}

}  // namespace

// Puts the picture's pivot at the screen point at, turned clockwise by angle. On the software
// renderer it tries one cached picture first, then tiles if the picture is upright; what is left,
// such as a large turned picture, is drawn as triangles like on other renderers.
void SdlPainter::DrawPicture(const SpriteRef& sprite, const SpritePicture& pic, Vec2 at, Vec2 sizePx, float angle,
                             Color tint, bool flipX, bool flipY) {
  // Whole turns such as 360 or 720 count as upright too. The test matters because DrawTiled has no
  // way to turn a picture.
  bool upright = std::fmod(std::abs(angle), 360.0f) < 0.01f;
  if (software_) {
    // The software renderer scales and turns through temporary surfaces as large as what it
    // draws: it gets pictures made at their size on screen instead, whole or by tiles.
    if (DrawCached(sprite, at, sizePx, upright ? 0 : angle, tint, flipX, flipY)) return;
    if (upright && DrawTiled(sprite, pic, at, sizePx, tint, flipX, flipY)) return;
  }
  SDL_Texture* t = SpriteTexture(sprite, pic);
  if (!t) return;
  // Two textured triangles: turned and scaled in one pass.
  const float px = pic.pivot.x * sizePx.x, py = (1 - pic.pivot.y) * sizePx.y;
  // Corners relative to the pivot, clockwise from the top left. Pivot y runs up while screen y
  // runs down: a 100 by 40 picture with pivot (0.5, 0.25) reaches from -50 to 50 across and from
  // -30 to 10 down.
  const float corners[4][2] = {{-px, -py}, {sizePx.x - px, -py}, {sizePx.x - px, sizePx.y - py}, {-px, sizePx.y - py}};
  float u0 = flipX ? 1.0f : 0.0f, u1 = 1 - u0, v0 = flipY ? 1.0f : 0.0f, v1 = 1 - v0;
  const float uv[4][2] = {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}};
  const float r = angle * 3.14159265f / 180.0f, c = std::cos(r), s = std::sin(r);
  std::vector<ClipVertex> poly;
  for (int i = 0; i < 4; ++i)
    // Clockwise on screen by angle degrees, as SDL's own turned copies are.
    poly.push_back({at.x + corners[i][0] * c - corners[i][1] * s, at.y + corners[i][0] * s + corners[i][1] * c, uv[i][0], uv[i][1]});
  // Only what the screen shows goes to the renderer: some rasterise a triangle's whole bounds.
  int sw = 0, sh = 0;
  SDL_GetRendererOutputSize(renderer_, &sw, &sh);
  const float W = static_cast<float>(sw), H = static_cast<float>(sh);
  // The four cuts keep what lies inside the left, right, top and bottom edges. Four corners can
  // grow to eight, or to none when the picture is off the screen.
  poly = ClipBy(poly, [](const ClipVertex& p) { return p.x; });
  poly = ClipBy(poly, [W](const ClipVertex& p) { return W - p.x; });
  poly = ClipBy(poly, [](const ClipVertex& p) { return p.y; });
  poly = ClipBy(poly, [H](const ClipVertex& p) { return H - p.y; });
  if (poly.size() < 3) return;
  SDL_Color col{Byte(tint.r), Byte(tint.g), Byte(tint.b), Byte(tint.a)};
  std::vector<SDL_Vertex> v;
  for (auto& p : poly) v.push_back({{p.x, p.y}, col, {p.u, p.v}});
  std::vector<int> indices;
  // A fan from corner 0 is enough because cutting a convex polygon leaves it convex: five corners
  // give the triangles 0 1 2, 0 2 3 and 0 3 4.
  for (int i = 1; i + 1 < static_cast<int>(v.size()); ++i) indices.insert(indices.end(), {0, i, i + 1});
  SDL_RenderGeometry(renderer_, t, v.data(), static_cast<int>(v.size()), indices.data(), static_cast<int>(indices.size()));
}

// Returns the entry under key and calls make only when there is none. A failed make is stored
// without a texture, so it is not repeated in every frame and callers must check the texture. The
// reference must not be held past EndFrame, which may erase the entry.
const SdlPainter::Cached& SdlPainter::CachedPicture(const std::string& key,
                                                   const std::function<std::optional<SpritePicture>()>& make) {
  auto it = cached_.find(key);
  if (it == cached_.end()) {
    ++made_;
    std::optional<SpritePicture> pic;
    try {
      pic = make();
    } catch (const DataError&) {
      pic.reset();
    }
    Cached c;
    if (pic) {
      c.texture = TextureOf(renderer_, *pic);
      c.pivot = pic->pivotPx;
      c.width = pic->width, c.height = pic->height;
      // Four bytes a pixel: 200 by 50 adds 40,000. EndFrame takes off the same product, so an
      // entry's width and height must not change while it is stored.
      cachedBytes_ += static_cast<size_t>(c.width) * c.height * 4;
    }
    it = cached_.emplace(key, c).first;
  }
  // Hits are stamped as well as new entries; without that, EndFrame would drop pictures still on
  // screen.
  it->second.lastUsed = frame_;
  return it->second;
}

void SdlPainter::CopyTinted(SDL_Texture* t, int x, int y, int w, int h, Color tint, const SDL_Rect* part) {
  // Colour and alpha stay set on a texture, and one texture serves many sprites, so both are set
  // again before the copy.
  SDL_SetTextureColorMod(t, Byte(tint.r), Byte(tint.g), Byte(tint.b));
  SDL_SetTextureAlphaMod(t, Byte(tint.a));
  SDL_BlendMode mode = SDL_BLENDMODE_NONE;
  SDL_GetTextureBlendMode(t, &mode);
  // An opaque picture is copied as it is unless a see-through tint asks for blending.
  if (tint.a < 1 && mode == SDL_BLENDMODE_NONE) SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
  SDL_Rect dst{x, y, w, h};
  SDL_RenderCopy(renderer_, t, part, &dst);
  // Goes back to plain copying, so that the next draw without a see-through tint does not pay for
  // blending.
  if (tint.a < 1 && mode == SDL_BLENDMODE_NONE) SDL_SetTextureBlendMode(t, SDL_BLENDMODE_NONE);
}

bool SdlPainter::DrawCached(const SpriteRef& sprite, Vec2 at, Vec2 sizePx, float angle, Color tint, bool flipX, bool flipY) {
  // Angles are rounded to 128 steps of 2.8125 degrees, so a spinning sprite makes a bounded number
  // of pictures for one size. An angle of -90 gives step -32, which wraps to 96, or 270 degrees.
  constexpr int kSteps = 128;
  int step = static_cast<int>(std::lround(angle / 360.0f * kSteps)) % kSteps;
  if (step < 0) step += kSteps;
  int w = static_cast<int>(std::lround(sizePx.x)), h = static_cast<int>(std::lround(sizePx.y));
  // Nothing to draw at this size, or too large to keep whole: false sends DrawPicture on to its
  // other ways.
  if (w < 1 || h < 1 || w > kMaxCachedPx || h > kMaxCachedPx) return false;
  // The key names what make depends on: sprite, size, step and flips. The tint is left out because
  // it is applied during the copy, so differently tinted sprites share a picture.
  std::string key = sprite.name + "|" + std::to_string(w) + "x" + std::to_string(h) + "|" + std::to_string(step) + "|" +
                    (flipX ? "x" : "") + (flipY ? "y" : "");
  const Cached& c = CachedPicture(key, [&] {
    return sprites_->RenderTurned(sprite.name, {static_cast<float>(w), static_cast<float>(h)}, step * 360.0f / kSteps, flipX, flipY);
  });
  if (!c.texture) return false;
  // Position and size come from the made picture and not from w and h, because a turned picture
  // can need larger bounds with the pivot elsewhere in them.
  CopyTinted(c.texture, static_cast<int>(std::lround(at.x - c.pivot.x)), static_cast<int>(std::lround(at.y - c.pivot.y)),
             c.width, c.height, tint);
  return true;
}

// Draws an upright picture in square tiles and makes only those that can reach the screen, so a
// huge picture costs no more than its visible part. It returns true even if a tile could not be
// made; that tile is left out.
bool SdlPainter::DrawTiled(const SpriteRef& sprite, const SpritePicture& pic, Vec2 at, Vec2 sizePx, Color tint, bool flipX,
                           bool flipY) {
  const int w = static_cast<int>(std::lround(sizePx.x)), h = static_cast<int>(std::lround(sizePx.y));
  if (w < 1 || h < 1) return false;
  // The picture's top left on screen, in whole pixels so the tiles meet without seams.
  const float pivotX = (flipX ? 1 - pic.pivot.x : pic.pivot.x) * w, pivotY = (flipY ? pic.pivot.y : 1 - pic.pivot.y) * h;
  const int left = static_cast<int>(std::lround(at.x - pivotX)), top = static_cast<int>(std::lround(at.y - pivotY));
  int sw = 0, sh = 0;
  SDL_GetRendererOutputSize(renderer_, &sw, &sh);
  // The first and last columns in view. If tiles were 100 wide, left -250, w 1000 and sw 300 would
  // give 250 / 100 = 2 and the smaller of 9 and 550 / 100 = 5, so columns 2 to 5. Rows work the
  // same way.
  const int i0 = std::max(0, -left / kTilePx), i1 = std::min((w - 1) / kTilePx, (sw - left) / kTilePx);
  const int j0 = std::max(0, -top / kTilePx), j1 = std::min((h - 1) / kTilePx, (sh - top) / kTilePx);
  const std::string base = sprite.name + "|" + std::to_string(w) + "x" + std::to_string(h) + "|" + (flipX ? "x" : "") +
                           (flipY ? "y" : "") + "|";
  for (int j = j0; j <= j1; ++j)
    for (int i = i0; i <= i1; ++i) {
      const Cached& c = CachedPicture(base + std::to_string(i) + "," + std::to_string(j), [&] {
        return sprites_->RenderTile(sprite.name, {static_cast<float>(w), static_cast<float>(h)}, flipX, flipY, i * kTilePx,
                                    j * kTilePx, kTilePx, kTilePx);
      });
      if (c.texture) CopyTinted(c.texture, left + i * kTilePx, top + j * kTilePx, c.width, c.height, tint);
    }
  return true;
}

// Draws an unturned widget image from a picture made at the widget's own size. False means nothing
// was drawn and DrawSprite goes on with the scaled texture.
bool SdlPainter::DrawImageCached(const SpriteRef& sprite, const SpritePicture& pic, const ScreenRect& r, Color tint,
                                 const SpriteDraw& how) {
  // Whole pixels: the picture is copied one to one.
  const int left = static_cast<int>(std::lround(r.x)), top = static_cast<int>(std::lround(r.y));
  // Both edges are rounded and the size is their difference, so images that share an edge meet
  // exactly. With x 10.4 and w 10.2 the edges are 10 and 21, and w is 11.
  const int w = static_cast<int>(std::lround(r.x + r.w)) - left, h = static_cast<int>(std::lround(r.y + r.h)) - top;
  if (w < 1 || h < 1 || w > kMaxImagePx || h > kMaxImagePx) return false;
  // An image set to Sliced whose picture has no borders is drawn as a plain one.
  const bool sliced = how.type == ImageType::Sliced &&
                      (pic.border[0] + pic.border[2] > 0 || pic.border[1] + pic.border[3] > 0);
  // SlicedPicture is not given the flips, so they stay out of a sliced key; otherwise the same
  // pixels would be stored more than once.
  const std::string key = sprite.name + "|image|" + (sliced ? "sliced|" : "") + std::to_string(w) + "x" + std::to_string(h) +
                          "|" + (!sliced && how.flipX ? "x" : "") + (!sliced && how.flipY ? "y" : "");
  const Cached& c = CachedPicture(key, [&]() -> std::optional<SpritePicture> {
    if (sliced) return SlicedPicture(pic, w, h);
    return sprites_->RenderTurned(sprite.name, {static_cast<float>(w), static_cast<float>(h)}, 0, how.flipX, how.flipY);
  });
  if (!c.texture) return false;
  // A filled image shows the left part of the same picture, so a moving bar makes no new ones.
  SDL_Rect part{0, 0, c.width, c.height};
  if (how.type == ImageType::Filled) {
    part.w = static_cast<int>(std::lround(c.width * std::clamp(how.fillAmount, 0.0f, 1.0f)));
    // An empty bar counts as done. Returning false would send it through the other path in
    // DrawSprite for nothing.
    if (part.w <= 0) return true;
  }
  CopyTinted(c.texture, left, top, part.w, part.h, tint, &part);
  return true;
}

void SdlPainter::DrawSprite(const SpriteRef& sprite, const ScreenRect& r, Color tint, const SpriteDraw& how) {
  const SpritePicture* pic = Picture(sprite);
  if (!pic) {
    // Without a picture the widget is a plain rectangle in the tint colour.
    FillRect(r, tint);
    return;
  }
  ScreenRect dst = r;
  if (how.preserveAspect && pic->width > 0 && pic->height > 0) {
    // The smaller ratio fits both sides, and the space left over is split evenly. A 100 by 50
    // picture in a 300 by 100 box gets scale 2, so it is 200 by 100 and starts 50 in from the
    // left.
    float s = std::min(r.w / pic->width, r.h / pic->height);
    dst = {r.x + (r.w - pic->width * s) / 2, r.y + (r.h - pic->height * s) / 2, pic->width * s, pic->height * s};
  }
  // The cached way cannot turn a picture, so a rotated widget always uses the scaled texture.
  if (software_ && how.rotation == 0 && DrawImageCached(sprite, *pic, dst, tint, how)) return;
  SDL_Texture* t = SpriteTexture(sprite, *pic);
  if (!t) return;
  SDL_SetTextureColorMod(t, Byte(tint.r), Byte(tint.g), Byte(tint.b));
  SDL_SetTextureAlphaMod(t, Byte(tint.a));
  if (how.type == ImageType::Sliced && (pic->border[0] + pic->border[2] > 0 || pic->border[1] + pic->border[3] > 0)) {
    // Nine pieces: corners keep their size, edges stretch one way, the middle both.
    float sl = pic->border[0], st = pic->border[1], sr = pic->border[2], sb = pic->border[3];
    // Borders shrink by one common factor when the box is too small for them, and do not grow
    // beyond their own size. Borders of 20 and 20 in a box 30 wide give 0.75, so 15 each. The
    // inner maximum avoids dividing by zero when one direction has no border.
    float k = std::min({1.0f, dst.w / std::max(sl + sr, 1.0f), dst.h / std::max(st + sb, 1.0f)});
    float dl = sl * k, dt = st * k, dr = sr * k, db = sb * k;
    // Cut lines in the picture's own pixels; a piece lies between two neighbouring entries. A
    // picture 32 wide with borders of 8 is cut at 0, 8, 24 and 32.
    float sx[4] = {0, sl, pic->width - sr, static_cast<float>(pic->width)};
    float sy[4] = {0, st, pic->height - sb, static_cast<float>(pic->height)};
    // Piece edges on whole pixels: pieces placed apart leave seams between them at odd scales.
    float dx[4] = {std::round(dst.x), std::round(dst.x + dl), std::round(dst.x + dst.w - dr), std::round(dst.x + dst.w)};
    float dy[4] = {std::round(dst.y), std::round(dst.y + dt), std::round(dst.y + dst.h - db), std::round(dst.y + dst.h)};
    for (int j = 0; j < 3; ++j)
      for (int i = 0; i < 3; ++i) {
        SDL_Rect src{static_cast<int>(sx[i]), static_cast<int>(sy[j]), static_cast<int>(sx[i + 1] - sx[i]),
                     static_cast<int>(sy[j + 1] - sy[j])};
        SDL_FRect d{dx[i], dy[j], dx[i + 1] - dx[i], dy[j + 1] - dy[j]};
        // A zero border, or a box with no room for the middle, leaves pieces without an area, and
        // these are skipped.
        if (src.w > 0 && src.h > 0 && d.w > 0 && d.h > 0) SDL_RenderCopyF(renderer_, t, &src, &d);
      }
    return;
  }
  SDL_Rect src{0, 0, pic->width, pic->height};
  if (how.type == ImageType::Filled) {
    // The source and the destination lose the same share of their width, so the picture is cut off
    // at the right and not squeezed.
    float f = std::clamp(how.fillAmount, 0.0f, 1.0f);
    src.w = static_cast<int>(std::lround(pic->width * f));
    dst.w *= f;
    if (src.w <= 0) return;
  }
  SDL_FRect d = ToSdl(dst);
  int flip = (how.flipX ? SDL_FLIP_HORIZONTAL : 0) | (how.flipY ? SDL_FLIP_VERTICAL : 0);
  // SDL turns clockwise for a positive angle, so the minus makes how.rotation counter-clockwise.
  // The null centre means turning about the middle of the rectangle.
  SDL_RenderCopyExF(renderer_, t, &src, &d, -how.rotation, nullptr, static_cast<SDL_RendererFlip>(flip));
}

// Opens a font once for a size, weight and outline. The outline is a setting on the font object
// itself, so an outlined font needs its own entry; sharing one would put rings on plain glyphs.
// The size is clamped before the lookup, so 300 and 256 share an entry. A failed open is stored as
// null and not tried again, and the first failure alone is logged.
TTF_Font* SdlPainter::Font(int px, bool bold, int outline) {
  px = std::clamp(px, 4, 256);
  auto key = std::make_tuple(px, bold, outline);
  if (auto it = fonts_.find(key); it != fonts_.end()) return it->second;
  TTF_Font* f = ttfStarted_ ? TTF_OpenFont(FontPath(bold).c_str(), px) : nullptr;
  if (!f && ttfStarted_ && !fontMissingReported_) {
    fontMissingReported_ = true;
    log_.Error("cannot open the font {}: {} (install fonts-dejavu-core or set ZIRH_FONT_DIR)", FontPath(bold), TTF_GetError());
  }
  if (f) TTF_SetFontHinting(f, TTF_HINTING_LIGHT);
  if (f && outline > 0) TTF_SetFontOutline(f, outline);
  fonts_[key] = f;
  return f;
}

// Builds a text block: the text is split into styled pieces on wrapped lines, the lines are
// measured, the caret is placed, and the pieces are painted on a surface that becomes the texture.
// A wrapWidth of 0 turns wrapping off. Text with no width gives a block without a texture but with
// its line height, which is enough to draw a caret.
std::shared_ptr<SdlPainter::Block> SdlPainter::Layout(const TextBlock& tb, int wrapWidth) {
  int px = static_cast<int>(std::lround(tb.pixelSize));
  // The weight of the block itself: with tb.bold set, both fonts are the bold one.
  TTF_Font* regular = Font(px, tb.bold);
  TTF_Font* bold = Font(px, true);
  if (!regular || !bold) return nullptr;
  // The ring grows with the text; the block grows by it on every side.
  const int ring = tb.outline.a > 0 ? std::max(1, static_cast<int>(std::lround(tb.pixelSize / 14))) : 0;
  TTF_Font* ringRegular = ring ? Font(px, tb.bold, ring) : nullptr;
  TTF_Font* ringBold = ring ? Font(px, true, ring) : nullptr;
  if (ring && (!ringRegular || !ringBold)) return nullptr;
  std::string text = utf8::Sanitise(tb.text);
  std::vector<TextRun> runs = tb.richText ? ParseRichText(text) : std::vector<TextRun>{{text, std::nullopt, false}};
  SDL_Color base{Byte(tb.color.r), Byte(tb.color.g), Byte(tb.color.b), Byte(tb.color.a)};

  auto block = std::make_shared<Block>();
  block->lineHeight = static_cast<int>(std::lround(TTF_FontLineSkip(regular) * tb.lineSpacing));
  // Starts with one empty line, so empty text is still one line high and place can rely on a last
  // line.
  std::vector<std::vector<Piece>> lines(1);
  int x = 0;
  auto width = [&](const std::string& s, bool b) {
    int w = 0, h = 0;
    if (!s.empty()) TTF_SizeUTF8(b ? bold : regular, s.c_str(), &w, &h);
    return w;
  };
  auto newLine = [&] {
    lines.emplace_back();
    x = 0;
  };
  auto place = [&](const std::string& s, bool b, SDL_Color c) {
    if (s.empty()) return;
    int w = width(s, b);
    // Text in the style of the piece before joins it and is measured again as a whole, because
    // kerning can make the joined width differ from the sum. SDL_Color is four bytes without
    // padding, so memcmp compares nothing but the colour.
    if (!lines.back().empty() && lines.back().back().bold == b && std::memcmp(&lines.back().back().color, &c, sizeof c) == 0) {
      Piece& last = lines.back().back();
      last.text += s;
      last.width = width(last.text, b);
      x = last.x + last.width;
      return;
    }
    lines.back().push_back({s, b, c, x, w});
    x += w;
  };
  for (auto& run : runs) {
    bool b = tb.bold || run.bold;
    // A tag's colour is still multiplied by the block's alpha, so fading a text fades its coloured
    // parts too: 0.5 in both gives 0.25.
    SDL_Color c = run.color ? SDL_Color{Byte(run.color->r), Byte(run.color->g), Byte(run.color->b),
                                        Byte(run.color->a * tb.color.a)}
                            : base;
    size_t pos = 0;
    while (pos <= run.text.size()) {
      size_t nl = run.text.find('\n', pos);
      std::string segment = run.text.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
      // Words keep their trailing space; a word that does not fit starts a new line.
      size_t w0 = 0;
      while (w0 < segment.size()) {
        size_t sp = segment.find(' ', w0);
        size_t end = sp == std::string::npos ? segment.size() : sp + 1;
        std::string word = segment.substr(w0, end - w0);
        // At the start of a line a word is placed even if it is wider than the box; wrapping it
        // would only leave an empty line above. The trailing space does not count for the fit: in
        // a box of 100, a word of 40 at x 60 stays although its space sticks out.
        if (tb.wrap && wrapWidth > 0 && x > 0) {
          std::string trimmed = word;
          while (!trimmed.empty() && trimmed.back() == ' ') trimmed.pop_back();
          if (x + width(trimmed, b) > wrapWidth) newLine();
        }
        place(word, b, c);
        w0 = end;
      }
      if (nl == std::string::npos) break;
      // Each line break adds a line, so text that ends in one has an empty last line that counts
      // in the height.
      newLine();
      pos = nl + 1;
    }
  }
  // A line's width ends at its last glyph: the space a wrapped line ends in would push centred
  // and right-aligned lines off their place.
  for (auto& line : lines) {
    int w = 0;
    for (auto& p : line) w = std::max(w, p.x + p.width);
    if (!line.empty() && line.back().text.back() == ' ') {
      std::string trimmed = line.back().text;
      while (!trimmed.empty() && trimmed.back() == ' ') trimmed.pop_back();
      if (!trimmed.empty()) w = line.back().x + width(trimmed, line.back().bold);
    }
    block->lineWidths.push_back(w);
    block->width = std::max(block->width, w);
  }
  block->height = block->lineHeight * static_cast<int>(lines.size());
  if (tb.caret >= 0 && !tb.richText) {
    // An input field: one line, the caret after the bytes before it.
    std::string before = text.substr(0, std::min(text.size(), static_cast<size_t>(tb.caret)));
    // Measured in the block's own weight and moved by the ring, as the glyphs are. A caret past
    // the end was cut back to the text's length above.
    block->caretX = static_cast<float>(width(before, tb.bold) + ring);
  }
  // Text without width gets no ring either, so the next line hands it back before any surface is
  // made.
  if (block->width > 0) block->width += 2 * ring, block->height += 2 * ring;
  if (block->width <= 0 || block->height <= 0) return block;

  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, block->width, block->height, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!surface) return block;
  // Starts fully transparent, so only the glyphs show over what lies behind the text.
  SDL_FillRect(surface, nullptr, 0);
  TextAnchor a = tb.alignment;
  const SDL_Color ringColor{Byte(tb.outline.r), Byte(tb.outline.g), Byte(tb.outline.b), Byte(tb.outline.a * tb.color.a)};
  // With a ring, every ring first and the glyphs blended over them: rings of neighbouring pieces overlap.
  for (int pass = ring ? 0 : 1; pass < 2; ++pass)
    for (size_t i = 0; i < lines.size(); ++i) {
      int lineX = 0;
      // The room left beside this line inside the block, without the ring. A line of 60 in a block
      // of 100 with no ring has 40 to spare and starts at 20 when centred.
      int spare = block->width - 2 * ring - block->lineWidths[i];
      if (a == TextAnchor::UpperCenter || a == TextAnchor::MiddleCenter || a == TextAnchor::LowerCenter) lineX = spare / 2;
      if (a == TextAnchor::UpperRight || a == TextAnchor::MiddleRight || a == TextAnchor::LowerRight) lineX = spare;
      for (auto& p : lines[i]) {
        std::string shown = p.text;
        // A piece of spaces shows nothing, and its width is already part of the x of the pieces
        // after it.
        if (shown.find_first_not_of(' ') == std::string::npos) continue;
        SDL_Surface* glyphs = pass == 0 ? TTF_RenderUTF8_Blended(p.bold ? ringBold : ringRegular, shown.c_str(), ringColor)
                                        : TTF_RenderUTF8_Blended(p.bold ? bold : regular, shown.c_str(), p.color);
        if (!glyphs) continue;
        // Without a ring pieces do not overlap: copy their pixels as they are, alpha included.
        SDL_SetSurfaceBlendMode(glyphs, ring ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
        // An outlined glyph is larger by the ring on each side, so the plain glyph moves right and
        // down by that much to sit in the middle of it.
        const int shift = pass == 0 ? 0 : ring;
        SDL_Rect dst{lineX + p.x + shift, static_cast<int>(i) * block->lineHeight + shift, glyphs->w, glyphs->h};
        SDL_BlitSurface(glyphs, nullptr, surface, &dst);
        SDL_FreeSurface(glyphs);
      }
    }
  block->texture = SDL_CreateTextureFromSurface(renderer_, surface);
  SDL_FreeSurface(surface);
  if (block->texture) SDL_SetTextureBlendMode(block->texture, SDL_BLENDMODE_BLEND);
  return block;
}

void SdlPainter::DrawText(const TextBlock& tb, const ScreenRect& r) {
  if (tb.text.empty() && tb.caret < 0) return;
  int wrapWidth = tb.wrap ? static_cast<int>(std::floor(r.w)) : 0;
  char head[128];
  // Style, wrap width and text together name the block. Colours belong in the key because they are
  // painted into the texture, unlike a sprite's tint. A new field that Layout reads must be added
  // here, or a changed text would go on showing its old texture. Without wrapping the width is 0,
  // so resizing the box makes no new block.
  std::snprintf(head, sizeof head, "%d|%02x%02x%02x%02x|%d%d%d|%d|%d|%.2f|%d|%02x%02x%02x%02x\n",
                static_cast<int>(std::lround(tb.pixelSize)), Byte(tb.color.r), Byte(tb.color.g), Byte(tb.color.b),
                Byte(tb.color.a), tb.bold, tb.richText, tb.wrap, static_cast<int>(tb.alignment), wrapWidth, tb.lineSpacing,
                tb.caret, Byte(tb.outline.r), Byte(tb.outline.g), Byte(tb.outline.b), Byte(tb.outline.a));
  std::string key = head;
  key.append(tb.text);
  auto& slot = blocks_[key];
  if (!slot) {
    ++made_;
    slot = Layout(tb, wrapWidth);
  }
  if (!slot) return;
  Block& b = *slot;
  b.lastUsed = frame_;
  TextAnchor a = tb.alignment;
  float x = r.x, y = r.y;
  // Layout has aligned the lines within the block; here the block as a whole is aligned in the
  // rectangle. A block wider than the rectangle sticks out evenly on both sides when centred.
  if (a == TextAnchor::UpperCenter || a == TextAnchor::MiddleCenter || a == TextAnchor::LowerCenter) x += (r.w - b.width) / 2;
  if (a == TextAnchor::UpperRight || a == TextAnchor::MiddleRight || a == TextAnchor::LowerRight) x += r.w - b.width;
  int height = std::max(b.height, b.lineHeight);
  if (a == TextAnchor::MiddleLeft || a == TextAnchor::MiddleCenter || a == TextAnchor::MiddleRight) y += (r.h - height) / 2;
  if (a == TextAnchor::LowerLeft || a == TextAnchor::LowerCenter || a == TextAnchor::LowerRight) y += r.h - height;
  x = std::round(x), y = std::round(y);  // whole pixels keep glyphs sharp
  if (b.texture) {
    SDL_FRect dst{x, y, static_cast<float>(b.width), static_cast<float>(b.height)};
    SDL_RenderCopyF(renderer_, b.texture, nullptr, &dst);
  }
  // The caret is a separate rectangle over the text, a twelfth of the text size wide but at least
  // one pixel: size 24 gives 2. It stops 2 pixels short of the line's height at the top and the
  // bottom.
  if (b.caretX >= 0) FillRect({x + b.caretX, y + 2, std::max(1.0f, tb.pixelSize / 12), b.lineHeight - 4.0f}, tb.color);
}

// Runs the same Layout as DrawText, so the size includes wrapping and the ring. The block is not
// kept: its texture is made and freed within the call, so measuring costs as much as making a new
// text. Empty text measures one line high.
Vec2 SdlPainter::MeasureText(const TextBlock& tb, float boxWidth) {
  auto b = Layout(tb, tb.wrap ? static_cast<int>(std::floor(boxWidth)) : 0);
  if (!b) return {};
  return {static_cast<float>(b->width), static_cast<float>(std::max(b->height, b->lineHeight))};
}

// Must follow the frame's last draw call. An age of 0 means used in this frame, so the counter
// moves on only after both sweeps; moving it earlier would make a crowded cache drop what was just
// drawn.
void SdlPainter::EndFrame() {
  // Texts that change every frame (timers, scores) would pile up: past a few hundred blocks, keep
  // only what this frame drew; otherwise keep a block for a while in case it shows again.
  const bool crowded = blocks_.size() > 256;
  if (crowded || frame_ % 30 == 0)
    for (auto it = blocks_.begin(); it != blocks_.end();) {
      uint64_t age = frame_ - it->second->lastUsed;
      it = (crowded ? age > 0 : age > kKeepBlockFrames) ? blocks_.erase(it) : std::next(it);
    }
  // Pictures made at their size go once unused for a while, or at once when there are many.
  const bool many = cached_.size() > kMaxCached || cachedBytes_ > kMaxCachedBytes;
  if (many || frame_ % 30 == 0)
    for (auto it = cached_.begin(); it != cached_.end();) {
      uint64_t age = frame_ - it->second.lastUsed;
      if (many ? age > 0 : age > kKeepBlockFrames) {
        // Entries of cached_ have their texture destroyed by hand before the erase, while text
        // blocks free theirs in their own destructor.
        if (it->second.texture) SDL_DestroyTexture(it->second.texture);
        cachedBytes_ -= static_cast<size_t>(it->second.width) * it->second.height * 4;
        it = cached_.erase(it);
      } else {
        ++it;
      }
    }
  made_ = 0;
  ++frame_;
}

}  // namespace zirh
