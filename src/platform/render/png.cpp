// PNG reading through SDL_image.
#include "platform/render/png.h"

#include <SDL.h>
#include <SDL_image.h>

namespace zirh {

// Decodes an image file into tightly packed 32-bit ARGB pixels, top row first. On failure it
// returns false with a message in error and leaves out untouched.
bool LoadPng(const std::string& path, PngImage& out, std::string& error) {
  SDL_Surface* loaded = IMG_Load(path.c_str());
  if (!loaded) {
    error = "cannot read " + path + ": " + IMG_GetError();
    return false;
  }
  SDL_Surface* argb = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(loaded);
  if (!argb) {
    error = "cannot convert " + path + ": " + SDL_GetError();
    return false;
  }
  out.width = argb->w;
  out.height = argb->h;
  out.pixels.resize(static_cast<size_t>(argb->w) * argb->h);
  SDL_LockSurface(argb);
  for (int y = 0; y < argb->h; ++y) {
    // Pitch counts bytes and may exceed width * 4, so the row's start is found in bytes before the
    // cast.
    auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(argb->pixels) + static_cast<size_t>(y) * argb->pitch);
    std::copy(row, row + argb->w, out.pixels.begin() + static_cast<long>(y) * argb->w);
  }
  SDL_UnlockSurface(argb);
  SDL_FreeSurface(argb);
  return true;
}

}  // namespace zirh
