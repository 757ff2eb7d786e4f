// NavGrid: where a tank can drive on the current map, as a grid of cells free of walls (and of
// other solid scenery the caller names), with shortest paths around them and a test of a clear
// straight run. Built once from the physics world; the scenery it saw is taken as fixed.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/scene/math.h"

namespace zirh {

class PhysicsWorld;

class NavGrid {
 public:
  // Marks every cell within clearance of a solid collider on the blocking layers; the grid spans
  // the blocking colliders' extent.
  void Build(PhysicsWorld& physics, uint32_t blockingLayers, float clearance, float cellSize = 0.5f);
  bool built() const { return !free_.empty(); }

  // The cell centres from near `from` to near `to`, the start left out; empty when `to` cannot be
  // reached (or is where the tank stands). A blocked end is replaced by the nearest free cell.
  std::vector<Vec2> FindPath(Vec2 from, Vec2 to) const;
  // Whether a body of the clearance radius drives straight from a to b touching no blocked cell
  // (the first stretch out of a blocked start aside).
  bool ClearRun(Vec2 a, Vec2 b) const;
  bool IsFree(Vec2 at) const;

 private:
  int Index(int x, int y) const { return y * width_ + x; }
  bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }
  int CellX(float x) const;
  int CellY(float y) const;
  Vec2 Centre(int x, int y) const;
  // The free cell nearest to a cell, searching outward; -1 when there is none near.
  int NearestFree(int x, int y) const;

  Vec2 origin_;
  float cell_ = 0.5f;
  int width_ = 0, height_ = 0;
  std::vector<uint8_t> free_;
};

}  // namespace zirh
