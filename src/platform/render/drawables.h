// Drawables: the enabled cameras, sprite renderers and canvases of a world, kept by the
// components themselves as they are enabled and disabled.
#pragma once

#include <vector>

namespace zirh {

class Camera;
class Canvas;
class SpriteRenderer;

class Drawables {
 public:
  std::vector<Camera*> cameras;
  std::vector<SpriteRenderer*> sprites;
  std::vector<Canvas*> canvases;

  template <class T> static void Add(std::vector<T*>& list, T* item) { list.push_back(item); }
  template <class T> static void Remove(std::vector<T*>& list, T* item) {
    for (size_t i = 0; i < list.size(); ++i)
      if (list[i] == item) {
        list.erase(list.begin() + static_cast<long>(i));
        return;
      }
  }
};

}  // namespace zirh
