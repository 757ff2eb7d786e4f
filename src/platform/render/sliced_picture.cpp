// Nine-slice stretching on the CPU, sampled linearly with premultiplied alpha so see-through
// edges do not darken.
#include "platform/render/sliced_picture.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace zirh {

namespace {

struct Premultiplied {
  float a = 0, r = 0, g = 0, b = 0;
};

Premultiplied Load(uint32_t px) {
  float a = static_cast<float>(px >> 24) / 255;
  return {a, a * static_cast<float>((px >> 16) & 0xff), a * static_cast<float>((px >> 8) & 0xff), a * static_cast<float>(px & 0xff)};
}

uint32_t Store(const Premultiplied& p) {
  if (p.a <= 0) return 0;
  auto byte = [](float v) { return static_cast<uint32_t>(std::lround(std::clamp(v, 0.0f, 255.0f))); };
  return byte(p.a * 255) << 24 | byte(p.r / p.a) << 16 | byte(p.g / p.a) << 8 | byte(p.b / p.a);
}

// Fills the destination span [d0, d1) of both axes from the source span [s0, s1), sampling only
// inside the source span so one piece never bleeds into the next.
void Stretch(const SpritePicture& src, SpritePicture& dst, const int sx[2], const int sy[2], const int dx[2], const int dy[2]) {
  if (sx[1] <= sx[0] || sy[1] <= sy[0] || dx[1] <= dx[0] || dy[1] <= dy[0]) return;
  const float kx = static_cast<float>(sx[1] - sx[0]) / static_cast<float>(dx[1] - dx[0]);
  const float ky = static_cast<float>(sy[1] - sy[0]) / static_cast<float>(dy[1] - dy[0]);
  // Where each column samples, worked out once for all rows.
  struct Column {
    int x0, x1;
    float fx;
  };
  std::vector<Column> columns;
  columns.reserve(static_cast<size_t>(dx[1] - dx[0]));
  for (int x = dx[0]; x < dx[1]; ++x) {
    float u = std::clamp(sx[0] + (x - dx[0] + 0.5f) * kx - 0.5f, static_cast<float>(sx[0]), static_cast<float>(sx[1] - 1));
    int x0 = static_cast<int>(u);
    const float fx = u - static_cast<float>(x0);
    // On a source pixel exactly: that pixel alone, so kept edges stay flat lines.
    columns.push_back({x0, fx > 0 ? std::min(x0 + 1, sx[1] - 1) : x0, fx});
  }
  for (int y = dy[0]; y < dy[1]; ++y) {
    float v = std::clamp(sy[0] + (y - dy[0] + 0.5f) * ky - 0.5f, static_cast<float>(sy[0]), static_cast<float>(sy[1] - 1));
    const int y0 = static_cast<int>(v);
    const float fy = v - static_cast<float>(y0);
    const int y1 = fy > 0 ? std::min(y0 + 1, sy[1] - 1) : y0;
    const uint32_t* row0 = &src.pixels[static_cast<size_t>(y0) * src.width];
    const uint32_t* row1 = &src.pixels[static_cast<size_t>(y1) * src.width];
    for (int x = dx[0]; x < dx[1]; ++x) {
      const Column& col = columns[static_cast<size_t>(x - dx[0])];
      const int x0 = col.x0, x1 = col.x1;
      const float fx = col.fx;
      const uint32_t c00 = row0[x0], c10 = row0[x1], c01 = row1[x0], c11 = row1[x1];
      uint32_t& out = dst.pixels[static_cast<size_t>(y) * dst.width + x];
      // Most of a stretched piece is one flat colour: copied without mixing.
      if (c00 == c10 && c00 == c01 && c00 == c11) {
        out = c00;
        continue;
      }
      Premultiplied p00 = Load(c00), p10 = Load(c10), p01 = Load(c01), p11 = Load(c11);
      auto mix = [&](float Premultiplied::*c) {
        return (p00.*c * (1 - fx) + p10.*c * fx) * (1 - fy) + (p01.*c * (1 - fx) + p11.*c * fx) * fy;
      };
      out = Store({mix(&Premultiplied::a), mix(&Premultiplied::r), mix(&Premultiplied::g), mix(&Premultiplied::b)});
    }
  }
}

}  // namespace

SpritePicture SlicedPicture(const SpritePicture& pic, int width, int height) {
  SpritePicture out;
  out.width = std::max(width, 0), out.height = std::max(height, 0);
  out.size = pic.size, out.pivot = pic.pivot;
  out.pixels.assign(static_cast<size_t>(out.width) * out.height, 0);
  out.pivotPx = {pic.pivot.x * out.width, (1 - pic.pivot.y) * out.height};
  if (out.pixels.empty() || pic.width < 1 || pic.height < 1) return out;
  // The same cuts as the renderer's own sliced drawing, on whole pixels.
  const float sl = pic.border[0], st = pic.border[1], sr = pic.border[2], sb = pic.border[3];
  const float k = std::min({1.0f, width / std::max(sl + sr, 1.0f), height / std::max(st + sb, 1.0f)});
  const int sx[4] = {0, static_cast<int>(sl), pic.width - static_cast<int>(sr), pic.width};
  const int sy[4] = {0, static_cast<int>(st), pic.height - static_cast<int>(sb), pic.height};
  const int dx[4] = {0, static_cast<int>(std::lround(sl * k)), width - static_cast<int>(std::lround(sr * k)), width};
  const int dy[4] = {0, static_cast<int>(std::lround(st * k)), height - static_cast<int>(std::lround(sb * k)), height};
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) Stretch(pic, out, &sx[i], &sy[j], &dx[i], &dy[j]);
  return out;
}

}  // namespace zirh
