// Sprite definitions and their rasterisation: each shape is drawn by its signed distance, which
// gives anti-aliased edges at any scale without supersampling.
#include "platform/render/sprite_library.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <mutex>

#include <nlohmann/json.hpp>

#include "platform/scene/color_parse.h"
#include "platform/scene/data_error.h"

namespace zirh {

// Turns JSON sprite definitions into pixel pictures on the CPU. Loading only files the JSON under
// the sprite's name; a later request flattens its "extends" chain into one object and one palette,
// then draws the shapes in list order onto a float canvas and packs that into 8-bit pixels.
// Pictures at their natural size are kept by name until that name is defined again, while sized,
// turned and tiled ones are made afresh on each call. A DataError raised while drawing gains the
// shape's index, then the file and sprite name, on its way out.
struct SpriteLibrary::Definition {
  std::string name;
  std::string file;
  nlohmann::json data;
};

namespace {

using Json = nlohmann::json;

// A point or offset, in box units or output pixels; y runs down in both.
struct P {
  float x, y;
};
P operator-(P a, P b) { return {a.x - b.x, a.y - b.y}; }
float Len(P p) { return std::sqrt(p.x * p.x + p.y * p.y); }

// Colours read from data hold plain channels; canvas pixels hold channels already multiplied by
// alpha.
struct Rgba {
  float r = 0, g = 0, b = 0, a = 0;
};

// Being noreturn lets Find and RenderAt end in a catch block without returning a value.
[[noreturn]] void Fail(const std::string& m) { throw DataError(m); }

float Num(const Json& j, const char* what) {
  if (!j.is_number()) Fail(std::string("\"") + what + "\" must hold numbers");
  return j.get<float>();
}

// The exact count is checked here, so callers index the result without looking at its size.
std::vector<float> Numbers(const Json& j, size_t count, const char* what) {
  if (!j.is_array() || j.size() != count) Fail(std::string("\"") + what + "\" needs " + std::to_string(count) + " numbers");
  std::vector<float> out;
  for (auto& e : j) out.push_back(Num(e, what));
  return out;
}

// Two points are the least a line needs; "poly" checks for its third itself.
std::vector<P> Points(const Json& j, const char* what) {
  if (!j.is_array() || j.size() < 2) Fail(std::string("\"") + what + "\" needs a list of [x, y] points");
  std::vector<P> out;
  for (auto& e : j) {
    auto v = Numbers(e, 2, what);
    out.push_back({v[0], v[1]});
  }
  return out;
}

// A "$name" is looked up one step only: the palette's text goes straight to ColorFromData, not
// through the palette again.
Rgba ColorOf(const Json& j, const std::map<std::string, std::string>& palette) {
  Json value = j;
  if (j.is_string() && j.get_ref<const std::string&>().starts_with('$')) {
    std::string name = j.get<std::string>().substr(1);
    auto it = palette.find(name);
    if (it == palette.end()) Fail("no colour named \"" + name + "\" in \"colors\"");
    value = it->second;
  }
  auto c = ColorFromData(value);
  if (!c) Fail(value.dump() + " is not a colour: write \"#rrggbb\", \"#rrggbbaa\", \"#rgb\", [r, g, b, a] or \"$name\"");
  return {c->r, c->g, c->b, c->a};
}

float SegmentDistance(P p, P a, P b) {
  P ab = b - a, ap = p - a;
  float l2 = ab.x * ab.x + ab.y * ab.y;
  // Clamping t measures to the nearer end beyond the segment, which rounds line ends. Two equal
  // points give l2 = 0, and t = 0 then avoids a division by zero.
  float t = l2 > 0 ? std::clamp((ap.x * ab.x + ap.y * ab.y) / l2, 0.0f, 1.0f) : 0;
  return Len({ap.x - ab.x * t, ap.y - ab.y * t});
}

// A shape as a signed distance (negative inside) in box units, with its bounds.
struct Shape {
  enum Kind { Rect, Circle, Ellipse, Poly, Line } kind;
  // hx and hy are half extents. The rotation is in degrees, clockwise on screen, and acts through
  // Local.
  float cx = 0, cy = 0, hx = 0, hy = 0, radius = 0, rotation = 0;
  std::vector<P> points;
  float lineWidth = 0;
  float minX = 0, minY = 0, maxX = 0, maxY = 0;

  float Distance(P p) const {
    switch (kind) {
      case Rect: {
        P q = Local(p);
        // The box is shrunk by the corner radius, measured, and grown back by it. With hx 10, hy 5
        // and radius 2, the point (13, 0) gives qx 5 and qy -3, so the distance is 5 - 2 = 3.
        float qx = std::abs(q.x) - hx + radius, qy = std::abs(q.y) - hy + radius;
        float outside = Len({std::max(qx, 0.0f), std::max(qy, 0.0f)});
        return outside + std::min(std::max(qx, qy), 0.0f) - radius;
      }
      case Circle: return Len({p.x - cx, p.y - cy}) - radius;
      case Ellipse: {
        P q = Local(p);
        // An estimate, exact on the axes and the edge: k0 is 1 on the edge, and k1 turns its
        // excess into a length. With hx 10, the point (12, 0) gives 1.2 * 0.2 / 0.12 = 2. At the
        // centre k1 is 0, so the smaller half extent is used.
        float k0 = Len({q.x / hx, q.y / hy}), k1 = Len({q.x / (hx * hx), q.y / (hy * hy)});
        return k1 > 0 ? k0 * (k0 - 1) / k1 : -std::min(hx, hy);
      }
      case Poly: {
        float d = 1e9f;
        bool inside = false;
        // j starts at the last point, so the closing edge is included and the data need not repeat
        // the first point.
        for (size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
          P a = points[j], b = points[i];
          d = std::min(d, SegmentDistance(p, a, b));
          // Counts the edges crossed by a ray towards +x; an odd count is inside, so a doubly
          // covered part of a self-crossing outline is a hole. Comparing with > on both ends skips
          // level edges, which would divide by zero, and counts a shared corner once.
          if ((b.y > p.y) != (a.y > p.y) && p.x < (a.x - b.x) * (p.y - b.y) / (a.y - b.y) + b.x) inside = !inside;
        }
        return inside ? -d : d;
      }
      case Line: {
        float d = 1e9f;
        for (size_t i = 1; i < points.size(); ++i) d = std::min(d, SegmentDistance(p, points[i - 1], points[i]));
        return d - lineWidth / 2;
      }
    }
    return 1e9f;
  }

 private:
  // Turns the point backwards about the shape's centre instead of turning the shape, so the
  // distance formulas stay axis-aligned.
  P Local(P p) const {
    P d{p.x - cx, p.y - cy};
    if (rotation == 0) return d;
    float r = -rotation * 3.14159265f / 180.0f, c = std::cos(r), s = std::sin(r);
    return {d.x * c - d.y * s, d.x * s + d.y * c};
  }
};

// The first key found, in the order tested here, decides the kind; further shape keys are ignored.
// The bounds exclude a stroke, which DrawShape adds.
Shape ReadShape(const Json& j) {
  Shape s{};
  if (auto it = j.find("rect"); it != j.end()) {
    auto v = Numbers(*it, 4, "rect");
    s.kind = Shape::Rect;
    // The data gives a corner and a size: [10, 20, 30, 40] becomes half extents 15 and 20 around
    // the centre (25, 40).
    s.hx = v[2] / 2, s.hy = v[3] / 2, s.cx = v[0] + s.hx, s.cy = v[1] + s.hy;
    // A radius beyond the smaller half extent would make the inner box negative; 100 on a 30 x 40
    // rectangle becomes 15.
    s.radius = std::min({j.value("radius", 0.0f), s.hx, s.hy});
  } else if (auto it = j.find("circle"); it != j.end()) {
    auto v = Numbers(*it, 3, "circle");
    s.kind = Shape::Circle;
    s.cx = v[0], s.cy = v[1], s.radius = v[2], s.hx = s.hy = v[2];
  } else if (auto it = j.find("ellipse"); it != j.end()) {
    auto v = Numbers(*it, 4, "ellipse");
    s.kind = Shape::Ellipse;
    // The lower limit keeps Distance from dividing by zero for a flat ellipse.
    s.cx = v[0], s.cy = v[1], s.hx = std::max(v[2], 1e-3f), s.hy = std::max(v[3], 1e-3f);
  } else if (auto it = j.find("poly"); it != j.end()) {
    s.kind = Shape::Poly;
    s.points = Points(*it, "poly");
    if (s.points.size() < 3) Fail("\"poly\" needs at least three points");
  } else if (auto it = j.find("line"); it != j.end()) {
    s.kind = Shape::Line;
    s.points = Points(*it, "line");
    s.lineWidth = j.value("width", 1.0f);
  } else {
    Fail("a shape needs one of \"rect\", \"circle\", \"ellipse\", \"poly\", \"line\"");
  }
  s.rotation = j.value("rotate", 0.0f);
  if (s.kind == Shape::Poly || s.kind == Shape::Line) {
    s.minX = s.maxX = s.points[0].x;
    s.minY = s.maxY = s.points[0].y;
    for (auto& p : s.points) {
      s.minX = std::min(s.minX, p.x), s.maxX = std::max(s.maxX, p.x);
      s.minY = std::min(s.minY, p.y), s.maxY = std::max(s.maxY, p.y);
    }
    float pad = s.lineWidth / 2;
    s.minX -= pad, s.minY -= pad, s.maxX += pad, s.maxY += pad;
  } else {
    // A turned shape is bounded by its half diagonal, which covers every angle: half extents 3 and
    // 4 give 5.
    float r = s.rotation != 0 ? std::sqrt(s.hx * s.hx + s.hy * s.hy) : 0;
    float ex = r > 0 ? r : s.hx, ey = r > 0 ? r : s.hy;
    s.minX = s.cx - ex, s.maxX = s.cx + ex, s.minY = s.cy - ey, s.maxY = s.cy + ey;
  }
  return s;
}

// c is not premultiplied, dst is. White at coverage 0.5 over an empty pixel leaves 0.5 in all four
// channels, which Rasterise later divides back to full white at half alpha.
void Blend(Rgba& dst, const Rgba& c, float coverage) {
  float a = c.a * coverage;
  if (a <= 0) return;
  // Premultiplied "over".
  dst.r = c.r * a + dst.r * (1 - a);
  dst.g = c.g * a + dst.g * (1 - a);
  dst.b = c.b * a + dst.b * (1 - a);
  dst.a = a + dst.a * (1 - a);
}

// From output pixels to box units: turned (clockwise on screen), flipped and scaled about a pivot.
struct Mapping {
  float sx = 1, sy = 1;        // pixels per box unit
  float cos = 1, sin = 0;      // the turn
  bool flipX = false, flipY = false;
  // The same point in both spaces; turns, flips and scaling leave it in place.
  P pivotBox{0, 0}, pivotOut{0, 0};
  // Undoes ToOut in reverse order: turn, flip, then scale. The two must change together, or the
  // bounds and the drawn pixels disagree.
  P ToBox(float ox, float oy) const {
    float dx = ox - pivotOut.x, dy = oy - pivotOut.y;
    float ux = dx * cos + dy * sin, uy = -dx * sin + dy * cos;
    if (flipX) ux = -ux;
    if (flipY) uy = -uy;
    return {pivotBox.x + ux / sx, pivotBox.y + uy / sy};
  }
  // At 90 degrees (cos 0, sin 1) a step right in the box becomes a step down on screen.
  P ToOut(float bx, float by) const {
    float ux = (bx - pivotBox.x) * sx, uy = (by - pivotBox.y) * sy;
    if (flipX) ux = -ux;
    if (flipY) uy = -uy;
    return {pivotOut.x + ux * cos - uy * sin, pivotOut.y + ux * sin + uy * cos};
  }
  // Distances get one factor for both axes, so under uneven scaling the smaller one is used: at 4
  // by 2 pixels per unit, edges facing x fade over two pixels.
  float PixelsPerUnit() const { return std::min(sx, sy); }
};

void DrawShape(const Json& j, const std::map<std::string, std::string>& palette, const Mapping& map, int w, int h,
               std::vector<Rgba>& canvas) {
  if (!j.is_object()) Fail("each shape must be a JSON object");
  Shape s = ReadShape(j);
  float opacity = j.value("opacity", 1.0f);
  bool isLine = s.kind == Shape::Line;
  std::optional<Rgba> fill, stroke;
  if (auto it = j.find("fill"); it != j.end() && !isLine) fill = ColorOf(*it, palette);
  if (auto it = j.find("stroke"); it != j.end()) stroke = ColorOf(*it, palette);
  // A line is painted with its stroke colour alone: without "stroke" it takes "color", or black.
  if (isLine && !stroke) stroke = fill ? fill : ColorOf(j.value("color", Json("#000000")), palette);
  // A shape with no colours is filled black; this comes before opacity so that opacity still
  // applies.
  if (!fill && !stroke) fill = Rgba{0, 0, 0, 1};
  if (fill) fill->a *= opacity;
  if (stroke) stroke->a *= opacity;
  // For a line, "width" is already part of its distance; for other shapes it is the stroke's
  // width.
  float strokeWidth = isLine ? 0 : j.value("width", 1.0f);
  const float scale = map.PixelsPerUnit();
  // Room for the stroke plus two output pixels for the soft edge, in box units.
  float pad = strokeWidth + 2 / scale;
  float bx[2] = {s.minX - pad, s.maxX + pad}, by[2] = {s.minY - pad, s.maxY + pad};
  float lo[2] = {1e9f, 1e9f}, hi[2] = {-1e9f, -1e9f};
  // After a turn or flip a different corner may be outermost, so all four are mapped.
  for (float x : bx)
    for (float y : by) {
      P o = map.ToOut(x, y);
      lo[0] = std::min(lo[0], o.x), hi[0] = std::max(hi[0], o.x);
      lo[1] = std::min(lo[1], o.y), hi[1] = std::max(hi[1], o.y);
    }
  // Clipping to the canvas leaves the loops empty for a shape that lies wholly outside a tile.
  int x0 = std::max(0, static_cast<int>(std::floor(lo[0]))), x1 = std::min(w, static_cast<int>(std::ceil(hi[0])));
  int y0 = std::max(0, static_cast<int>(std::floor(lo[1]))), y1 = std::min(h, static_cast<int>(std::ceil(hi[1])));
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      // Sampled at the pixel's centre. Coverage falls from 1 to 0 across one pixel: a distance of
      // -0.5 gives 1, 0 gives 0.5 and 0.5 gives 0.
      float d = s.Distance(map.ToBox(x + 0.5f, y + 0.5f)) * scale;  // in pixels
      Rgba& px = canvas[static_cast<size_t>(y) * w + x];
      if (isLine) {
        Blend(px, *stroke, std::clamp(0.5f - d, 0.0f, 1.0f));
        continue;
      }
      if (fill) Blend(px, *fill, std::clamp(0.5f - d, 0.0f, 1.0f));
      // The stroke is centred on the edge and covers the inner half of its width over the fill.
      // With width 1 at 2 pixels per unit, a point 1 pixel from the edge gets 0.5.
      if (stroke) Blend(px, *stroke, std::clamp(0.5f - (std::abs(d) - strokeWidth * scale / 2), 0.0f, 1.0f));
    }
}

struct Turn {
  Vec2 sizePx;  // 0: the box times its "scale"
  float angle = 0;
  bool flipX = false, flipY = false;
  // Only this part of the whole picture, in its pixels (w 0: all of it).
  int partX = 0, partY = 0, partW = 0, partH = 0;
};

SpritePicture Rasterise(const Json& def, const std::map<std::string, std::string>& palette, const Turn& turn = {}) {
  auto box = Numbers(def.value("box", Json::array({64, 64})), 2, "box");
  float scale = def.value("scale", 2.0f);
  // Checks the natural size only; RenderTurned sets its own limit on the size it is asked for.
  if (box[0] <= 0 || box[1] <= 0 || scale <= 0 || box[0] * scale > 4096 || box[1] * scale > 4096)
    Fail("\"box\" times \"scale\" must be between 1 and 4096 pixels");
  SpritePicture pic;
  // Without "size", 64 box units count as 1: a 128 x 64 box gives 2 x 1.
  auto size = def.contains("size") ? Numbers(def["size"], 2, "size") : std::vector<float>{box[0] / 64, box[1] / 64};
  pic.size = {size[0], size[1]};
  if (def.contains("pivot")) {
    auto p = Numbers(def["pivot"], 2, "pivot");
    pic.pivot = {p[0], p[1]};
  }
  Mapping map;
  float w = turn.sizePx.x > 0 ? turn.sizePx.x : box[0] * scale, h = turn.sizePx.y > 0 ? turn.sizePx.y : box[1] * scale;
  map.sx = w / box[0], map.sy = h / box[1];
  map.flipX = turn.flipX, map.flipY = turn.flipY;
  // The pivot is a fraction counted from the bottom, while box y runs down: pivot y 0.25 in a box
  // 64 high lies at 48.
  map.pivotBox = {pic.pivot.x * box[0], (1 - pic.pivot.y) * box[1]};
  if (turn.angle == 0 && !turn.flipX && !turn.flipY) {
    pic.width = static_cast<int>(std::ceil(w)), pic.height = static_cast<int>(std::ceil(h));
    map.pivotOut = {pic.pivot.x * w, (1 - pic.pivot.y) * h};
  } else {
    // A flip mirrors about the pivot, so it moves the picture's bounds as a turn does.
    float r = turn.angle * 3.14159265f / 180.0f;
    map.cos = std::cos(r), map.sin = std::sin(r);
    // The turned rectangle's bounds give the picture's size and where the pivot falls in it.
    float lo[2] = {1e9f, 1e9f}, hi[2] = {-1e9f, -1e9f};
    // pivotOut is still zero here, so the corners come out relative to the pivot; it must not be
    // set earlier.
    for (float cx : {0.0f, box[0]})
      for (float cy : {0.0f, box[1]}) {
        P o = map.ToOut(cx, cy);
        lo[0] = std::min(lo[0], o.x), hi[0] = std::max(hi[0], o.x);
        lo[1] = std::min(lo[1], o.y), hi[1] = std::max(hi[1], o.y);
      }
    // Moves the lowest corner to zero. A 64 x 32 picture turned by 90 degrees about its centre has
    // its lowest corner at (-16, -32), so the pivot lands at (16, 32) in a 32 x 64 picture.
    map.pivotOut = {-lo[0], -lo[1]};
    // Rounding in the turn must not add a row of empty pixels.
    pic.width = static_cast<int>(std::ceil(hi[0] - lo[0] - 1e-3f));
    pic.height = static_cast<int>(std::ceil(hi[1] - lo[1] - 1e-3f));
  }
  if (turn.partW > 0 && turn.partH > 0) {
    // A tile of a large picture: its pixels only, the pivot where it falls from the tile's corner.
    map.pivotOut = {map.pivotOut.x - turn.partX, map.pivotOut.y - turn.partY};
    // Tiles at the far edge are cut short: in a picture 600 wide, a 256 tile starting at 512 is 88
    // wide.
    pic.width = std::min(turn.partW, pic.width - turn.partX);
    pic.height = std::min(turn.partH, pic.height - turn.partY);
  }
  pic.width = std::max(pic.width, 1), pic.height = std::max(pic.height, 1);
  pic.pivotPx = {map.pivotOut.x, map.pivotOut.y};
  if (def.contains("border")) {
    auto b = Numbers(def["border"], 4, "border");
    // Even entries are left and right and scale with x; odd ones are top and bottom and scale with
    // y.
    for (int i = 0; i < 4; ++i) pic.border[i] = b[i] * (i % 2 == 0 ? map.sx : map.sy);
  }
  std::vector<Rgba> canvas(static_cast<size_t>(pic.width) * pic.height);
  // value() returns a copy, and binding it to a const reference keeps it alive through the loop.
  const Json& shapes = def.value("shapes", Json::array());
  if (!shapes.is_array()) Fail("\"shapes\" must be a list");
  size_t i = 0;
  for (auto& shape : shapes) {
    try {
      DrawShape(shape, palette, map, pic.width, pic.height, canvas);
    } catch (const DataError& e) {
      Fail("shape " + std::to_string(i) + ": " + e.what());
    }
    ++i;
  }
  pic.pixels.resize(canvas.size());
  for (size_t k = 0; k < canvas.size(); ++k) {
    const Rgba& c = canvas[k];
    auto ch = [&](float v) { return static_cast<uint32_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
    // Divides alpha back out, since the stored pixels are not premultiplied; an empty pixel
    // becomes 0. Half-covered white is stored as 0x80ffffff.
    float inv = c.a > 0 ? 1 / c.a : 0;
    pic.pixels[k] = ch(c.a) << 24 | ch(c.r * inv) << 16 | ch(c.g * inv) << 8 | ch(c.b * inv);
  }
  return pic;
}

// Later calls overwrite equal names, so Merge goes from base to extending sprite to let the latter
// win.
void MergePalette(const Json& def, std::map<std::string, std::string>& palette) {
  auto it = def.find("colors");
  if (it == def.end()) return;
  if (!it->is_object()) Fail("\"colors\" must map names to colours");
  for (auto& [k, v] : it->items()) {
    if (!v.is_string()) Fail("colour \"" + k + "\" must be text");
    palette[k] = v.get<std::string>();
  }
}

}  // namespace

void SpriteLibrary::LoadFolder(const std::filesystem::path& folder) {
  if (!std::filesystem::is_directory(folder)) return;
  std::vector<std::filesystem::path> files;
  for (auto& e : std::filesystem::directory_iterator(folder))
    if (e.is_regular_file() && e.path().extension() == ".json") files.push_back(e.path());
  // A name defined twice takes its last definition, so sorting makes the winner independent of the
  // directory's listing order.
  std::sort(files.begin(), files.end());
  for (auto& f : files) {
    std::ifstream in(f);
    Json j;
    try {
      // No callback, exceptions on, and comments in the JSON are skipped.
      j = Json::parse(in, nullptr, true, true);
    } catch (const Json::parse_error& e) {
      Fail(f.string() + ": not valid JSON: " + e.what());
    }
    AddDefinitions(j, f.string());
  }
}

void SpriteLibrary::AddDefinitions(const Json& definitions, const std::string& file) {
  if (!definitions.is_object()) Fail(file + ": a sprite file maps sprite names to definitions");
  for (auto& [name, def] : definitions.items()) {
    if (!def.is_object()) Fail(file + ": sprite '" + name + "' must be a JSON object");
    definitions_[name] = std::make_shared<Definition>(Definition{name, file, def});
    // Makes Find draw the new definition; pointers it returned earlier for this name end here.
    pictures_.erase(name);
  }
}

bool SpriteLibrary::Has(std::string_view name) const { return definitions_.find(name) != definitions_.end(); }

std::vector<std::string> SpriteLibrary::Names() const {
  std::vector<std::string> out;
  for (auto& [n, d] : definitions_) out.push_back(n);
  return out;
}

// An extending sprite takes its base's keys and shapes, then its own keys; "add" appends shapes.
void SpriteLibrary::Merge(const Definition& d, nlohmann::json& merged, std::map<std::string, std::string>& palette) const {
  std::vector<const Definition*> chain;
  for (const Definition* at = &d; at;) {
    // Inserting at the front puts the deepest base first, the order in which the keys are laid
    // over each other below.
    chain.insert(chain.begin(), at);
    auto base = at->data.find("extends");
    if (base == at->data.end() || !base->is_string()) break;
    auto b = definitions_.find(base->get<std::string>());
    if (b == definitions_.end()) Fail("\"extends\": no sprite named '" + base->get<std::string>() + "'");
    // Also ends a loop of sprites extending each other: at most nine definitions can form a chain.
    if (chain.size() > 8) Fail("\"extends\" goes too deep (a loop?)");
    at = b->second.get();
  }
  merged = Json::object();
  for (const Definition* at : chain) {
    // Keys are replaced whole, so a sprite's own "shapes" discards its base's list. "add" has to
    // follow this copy: base shapes [a, b] with "add" [c] give [a, b, c].
    for (auto& [k, v] : at->data.items())
      if (k != "colors" && k != "extends" && k != "add") merged[k] = v;
    if (auto add = at->data.find("add"); add != at->data.end()) {
      if (!add->is_array()) Fail("\"add\" must be a list of shapes");
      if (!merged.contains("shapes")) merged["shapes"] = Json::array();
      for (auto& s : *add) merged["shapes"].push_back(s);
    }
    // Colours merge name by name and are resolved only when drawing, so an extending sprite can
    // recolour its base's "$name" shapes.
    MergePalette(at->data, palette);
  }
}

// Null means the name is unknown; a broken definition throws instead. Nothing is kept after a
// throw, so the next call tries again.
const SpritePicture* SpriteLibrary::Find(std::string_view name) {
  if (auto it = pictures_.find(name); it != pictures_.end()) return it->second.get();
  auto defIt = definitions_.find(name);
  if (defIt == definitions_.end()) return nullptr;
  const Definition& d = *defIt->second;
  try {
    Json merged;
    std::map<std::string, std::string> palette;
    Merge(d, merged, palette);
    auto pic = std::make_unique<SpritePicture>(Rasterise(merged, palette));
    return (pictures_[std::string(name)] = std::move(pic)).get();
  } catch (const DataError& e) {
    Fail(d.file + ": sprite '" + d.name + "': " + e.what());
  }
}

std::optional<SpritePicture> SpriteLibrary::RenderTurned(std::string_view name, Vec2 sizePx, float angle, bool flipX,
                                                         bool flipY) const {
  // The limit applies before the turn; a turned picture's bounds can be larger.
  if (sizePx.x > 4096 || sizePx.y > 4096) return std::nullopt;
  return RenderAt(name, sizePx, angle, flipX, flipY);
}

std::optional<SpritePicture> SpriteLibrary::RenderTile(std::string_view name, Vec2 sizePx, bool flipX, bool flipY, int x, int y,
                                                       int w, int h) const {
  // x and y count in pixels of the whole scaled picture and must start inside it. Only the tile
  // gets a canvas.
  if (x < 0 || y < 0 || w < 1 || h < 1 || x >= sizePx.x || y >= sizePx.y) return std::nullopt;
  return RenderAt(name, sizePx, 0, flipX, flipY, x, y, w, h);
}

std::optional<SpritePicture> SpriteLibrary::RenderAt(std::string_view name, Vec2 sizePx, float angle, bool flipX, bool flipY,
                                                     int x, int y, int w, int h) const {
  auto defIt = definitions_.find(name);
  // Sizes below one pixel are refused here, because Rasterise reads a size of 0 as "box times
  // scale".
  if (defIt == definitions_.end() || sizePx.x < 1 || sizePx.y < 1) return std::nullopt;
  const Definition& d = *defIt->second;
  try {
    Json merged;
    std::map<std::string, std::string> palette;
    Merge(d, merged, palette);
    return Rasterise(merged, palette, Turn{sizePx, angle, flipX, flipY, x, y, w, h});
  } catch (const DataError& e) {
    Fail(d.file + ": sprite '" + d.name + "': " + e.what());
  }
}

// Callers share one library per folder while any of them holds it; once the last lets go, the next
// call loads the files again.
std::shared_ptr<SpriteLibrary> SpriteLibrary::ForContent(const std::filesystem::path& contentDir) {
  static std::mutex mutex;
  static std::map<std::filesystem::path, std::weak_ptr<SpriteLibrary>> libraries;
  // Held during loading too, so two threads asking for the same folder do not both load it. It
  // does not cover later use of the library.
  std::lock_guard lock(mutex);
  if (auto existing = libraries[contentDir].lock()) return existing;
  auto lib = std::make_shared<SpriteLibrary>();
  if (!contentDir.empty()) lib->LoadFolder(contentDir / "sprites");
  // Stored only after loading has succeeded, so a failed load is tried again on the next call.
  libraries[contentDir] = lib;
  return lib;
}

// Draws the definition by itself, without Merge: "extends" and "add" have no effect here.
SpritePicture RasteriseSprite(const nlohmann::json& definition) {
  std::map<std::string, std::string> palette;
  MergePalette(definition, palette);
  return Rasterise(definition, palette);
}

}  // namespace zirh
