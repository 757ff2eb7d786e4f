// Reading PNG files back (screenshots in tests and tools).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/scene/math.h"

namespace zirh {

struct PngImage {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;  // 0xAARRGGBB, row by row from the top
  Color At(int x, int y) const {
    uint32_t p = pixels[static_cast<size_t>(y) * width + x];
    return {((p >> 16) & 0xff) / 255.0f, ((p >> 8) & 0xff) / 255.0f, (p & 0xff) / 255.0f, (p >> 24) / 255.0f};
  }
};

// Returns false with error filled when the file cannot be read as an image.
bool LoadPng(const std::string& path, PngImage& out, std::string& error);

}  // namespace zirh
