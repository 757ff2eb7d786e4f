// Drawables: the enabled cameras, sprite renderers and canvases of a world, kept by the
// components themselves as they are enabled and disabled.
#pragma once

#include <cstddef>
#include <vector>

namespace zirh {

class Camera;
class Canvas;
class SpriteRenderer;

// Members in the order they were added (the renderer's tie-break), each knowing its place, so
// that taking one out is constant: its place is cleared and the list closes up when read or
// once holes outnumber members. A unit marker shown and hidden every frame was a search and a
// shift of every sprite of the world.
template <class T> class DrawList {
 public:
  static constexpr size_t kNone = static_cast<size_t>(-1);

  void Add(T& item) {
    item.drawSlot_ = items_.size();
    items_.push_back(&item);
  }
  void Remove(T& item) {
    if (item.drawSlot_ >= items_.size() || items_[item.drawSlot_] != &item) return;
    items_[item.drawSlot_] = nullptr;
    item.drawSlot_ = kNone;
    if (++holes_ * 2 > items_.size()) Close();
  }
  const std::vector<T*>& items() {
    if (holes_) Close();
    return items_;
  }
  auto begin() { return items().begin(); }
  auto end() { return items().end(); }

 private:
  void Close() {
    size_t kept = 0;
    for (T* item : items_)
      if (item) {
        item->drawSlot_ = kept;
        items_[kept++] = item;
      }
    items_.resize(kept);
    holes_ = 0;
  }
  std::vector<T*> items_;
  size_t holes_ = 0;
};

class Drawables {
 public:
  DrawList<Camera> cameras;
  DrawList<SpriteRenderer> sprites;
  DrawList<Canvas> canvases;
};

}  // namespace zirh
