// SpriteLibrary: the vector sprite definitions of content/sprites, each rasterised once into an
// anti-aliased RGBA picture.
//
// content/sprites/<group>.json maps sprite names to definitions:
//   "TankBlue": {"extends": "Tank", "colors": {"body": "#429fde"}}
//   "Tank": {"size": [1, 1.2], "box": [50, 60], "pivot": [0.5, 0.5], "scale": 2, "border": [l, t, r, b],
//            "colors": {"body": "#888888"},
//            "shapes": [{"rect": [x, y, w, h], "radius": 4, "fill": "$body", "stroke": "#222", "width": 2},
//                       {"circle": [cx, cy, r]}, {"ellipse": [cx, cy, rx, ry]},
//                       {"poly": [[x, y], ...]}, {"line": [[x, y], ...], "width": 3}]}
// Shape coordinates are in the box, origin top left, y down; "size" is in world units; "scale"
// is pixels per box unit of the picture; "$name" colours come from "colors" (an "extends"
// definition overrides them); "border" marks the edges a sliced image keeps unstretched.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/scene/math.h"

namespace zirh {

struct SpritePicture {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;  // 0xAARRGGBB, straight alpha, row by row from the top
  Vec2 size{1, 1};               // world units
  Vec2 pivot{0.5f, 0.5f};        // from the lower left, as a fraction
  float border[4] = {0, 0, 0, 0};  // left, top, right, bottom in pixels of the picture
  Vec2 pivotPx;                    // where the pivot falls, in pixels from the top left
  uint32_t PixelAt(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

class SpriteLibrary {
 public:
  // Reads every *.json of the folder; throws DataError naming the file and sprite at fault.
  void LoadFolder(const std::filesystem::path& folder);
  // Adds definitions from one JSON object of name to definition.
  void AddDefinitions(const nlohmann::json& definitions, const std::string& file);

  bool Has(std::string_view name) const;
  // The picture, rasterised on first use; null for an unknown name.
  const SpritePicture* Find(std::string_view name);
  std::vector<std::string> Names() const;
  // The sprite drawn afresh at a size in pixels, turned clockwise on screen by angle degrees and
  // flipped: sharp at any turn, for renderers that turn pictures slowly. Not kept.
  std::optional<SpritePicture> RenderTurned(std::string_view name, Vec2 sizePx, float angle, bool flipX, bool flipY) const;
  // One tile (x, y, w, h in its pixels, cut at its edges) of the upright sprite drawn at a size in
  // pixels: large sprites are drawn by the tiles the view sees. Not kept; null for an unknown name.
  std::optional<SpritePicture> RenderTile(std::string_view name, Vec2 sizePx, bool flipX, bool flipY, int x, int y, int w,
                                          int h) const;

  // The library of a content folder (its sprites/ folder), shared by every world using it.
  static std::shared_ptr<SpriteLibrary> ForContent(const std::filesystem::path& contentDir);

 private:
  struct Definition;
  // Draws the sprite afresh: at a size, turned, flipped, and only a part of it when w > 0.
  std::optional<SpritePicture> RenderAt(std::string_view name, Vec2 sizePx, float angle, bool flipX, bool flipY, int x = 0,
                                        int y = 0, int w = 0, int h = 0) const;
  void Merge(const Definition& d, nlohmann::json& merged, std::map<std::string, std::string>& palette) const;
  std::map<std::string, std::shared_ptr<Definition>, std::less<>> definitions_;
  std::map<std::string, std::unique_ptr<SpritePicture>, std::less<>> pictures_;
};

// Rasterises a definition directly (tests): throws DataError when it is not a valid one.
SpritePicture RasteriseSprite(const nlohmann::json& definition);

}  // namespace zirh
