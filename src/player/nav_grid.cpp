// The drivable grid: its build from the physics world, A* over it, and straight-run tests.
#include "player/nav_grid.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <queue>

#include "platform/physics/collider_2d.h"
#include "platform/physics/physics_world.h"

namespace zirh {

namespace {
// Turns the physics scene into one free-or-blocked byte per cell, then answers path and
// straight-run questions from those bytes alone. Build tests a circle of the clearance radius at
// each cell centre, so the later searches can treat the tank as a point. Build must run first:
// until then FindPath returns nothing and IsFree calls everything open. A changed scene or
// clearance needs a new Build.
constexpr float kWholeMap = 2000;  // metres: farther than any map reaches
}  // namespace

void NavGrid::Build(PhysicsWorld& physics, uint32_t blockingLayers, float clearance, float cellSize) {
  cell_ = cellSize;
  std::vector<Collider2D*> found;
  physics.OverlapCircle({0, 0}, kWholeMap, found, blockingLayers);
  std::erase_if(found, [](Collider2D* c) { return c->isTrigger; });
  // Emptied before the early return, so a map without solid colliders leaves the grid unbuilt
  // rather than keeping the last map's cells.
  free_.clear();
  width_ = height_ = 0;
  if (found.empty()) return;
  // Inverted limits, so the first collider sets both corners.
  Vec2 lo{std::numeric_limits<float>::max(), std::numeric_limits<float>::max()};
  Vec2 hi{-lo.x, -lo.y};
  for (Collider2D* c : found) {
    const Vec2 p = c->transform().position().xy();
    lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
    hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
  }
  origin_ = lo - Vec2{2, 2};
  // The 4 is the 2 metre margin on both sides. A 10 metre span with 0.5 metre cells gives 28 + 1 =
  // 29 columns; the extra one holds a point exactly on the far edge, which falls in column 28.
  width_ = static_cast<int>(std::ceil((hi.x - lo.x + 4) / cell_)) + 1;
  height_ = static_cast<int>(std::ceil((hi.y - lo.y + 4) / cell_)) + 1;
  free_.assign(static_cast<size_t>(width_) * height_, 1);
  std::vector<Collider2D*> near;
  for (int y = 0; y < height_; ++y)
    for (int x = 0; x < width_; ++x) {
      // One physics query per cell, so halving the cell size costs about four times as many.
      physics.OverlapCircle(Centre(x, y), clearance, near, blockingLayers);
      for (Collider2D* c : near)
        if (!c->isTrigger) free_[Index(x, y)] = 0;
    }
}

// Floor, not a bare cast: -0.4 must become cell -1, outside the grid, where a cast would round it
// to cell 0.
int NavGrid::CellX(float x) const { return static_cast<int>(std::floor((x - origin_.x) / cell_)); }
int NavGrid::CellY(float y) const { return static_cast<int>(std::floor((y - origin_.y) / cell_)); }
Vec2 NavGrid::Centre(int x, int y) const { return origin_ + Vec2{(x + 0.5f) * cell_, (y + 0.5f) * cell_}; }

bool NavGrid::IsFree(Vec2 at) const {
  const int x = CellX(at.x), y = CellY(at.y);
  // Off the grid lies beyond every wall: open ground as far as the grid can tell.
  return !Inside(x, y) || free_[Index(x, y)];
}

int NavGrid::NearestFree(int cx, int cy) const {
  constexpr int kReach = 12;  // cells
  // Searches square rings outward and takes the first free cell in scan order, so a diagonal
  // neighbour can win over a straight one in the same ring. At 0.5 metre cells the reach is 6
  // metres.
  for (int r = 0; r <= kReach; ++r)
    for (int dy = -r; dy <= r; ++dy)
      for (int dx = -r; dx <= r; ++dx) {
        // Cells inside the ring were already tested at smaller radii.
        if (std::max(std::abs(dx), std::abs(dy)) != r) continue;
        const int x = cx + dx, y = cy + dy;
        if (Inside(x, y) && free_[Index(x, y)]) return Index(x, y);
      }
  return -1;
}

std::vector<Vec2> NavGrid::FindPath(Vec2 from, Vec2 to) const {
  if (!built()) return {};
  // Ends off the grid are pulled to its edge cells, which keeps the indexing below in range.
  const int sx = std::clamp(CellX(from.x), 0, width_ - 1), sy = std::clamp(CellY(from.y), 0, height_ - 1);
  const int tx = std::clamp(CellX(to.x), 0, width_ - 1), ty = std::clamp(CellY(to.y), 0, height_ - 1);
  // A tank pressed against a wall may stand in a blocked cell: it starts from the nearest free one.
  const int start = free_[Index(sx, sy)] ? Index(sx, sy) : NearestFree(sx, sy);
  const int goal = free_[Index(tx, ty)] ? Index(tx, ty) : NearestFree(tx, ty);
  if (start < 0 || goal < 0 || start == goal) return {};
  const size_t n = free_.size();
  std::vector<float> cost(n, std::numeric_limits<float>::max());
  std::vector<int> from_(n, -1);
  using Entry = std::pair<float, int>;
  // std::greater puts the lowest estimated total on top.
  std::priority_queue<Entry, std::vector<Entry>, std::greater<>> open;
  const int gx = goal % width_, gy = goal / width_;
  auto estimate = [&](int i) {
    const float dx = std::abs(i % width_ - gx), dy = std::abs(i / width_ - gy);
    // The length of the best 8-way route on open ground: 3 across and 1 up gives 4 - 0.586 =
    // 3.414, two straight steps and one diagonal. It never exceeds the true cost, so the search
    // may stop once the goal is popped.
    return (dx + dy) + (std::sqrt(2.0f) - 2) * std::min(dx, dy);
  };
  cost[start] = 0;
  open.push({estimate(start), start});
  while (!open.empty()) {
    const auto [f, i] = open.top();
    open.pop();
    if (i == goal) break;
    // The queue cannot lower an entry, so a cheaper route pushes a duplicate and the older one is
    // dropped here. The small slack absorbs float rounding.
    if (f - estimate(i) > cost[i] + 1e-4f) continue;  // a stale entry
    const int x = i % width_, y = i / width_;
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) {
        if ((dx == 0 && dy == 0) || !Inside(x + dx, y + dy)) continue;
        const int j = Index(x + dx, y + dy);
        if (!free_[j]) continue;
        // No cutting a corner between two blocked cells.
        if (dx != 0 && dy != 0 && (!free_[Index(x + dx, y)] || !free_[Index(x, y + dy)])) continue;
        const float c = cost[i] + (dx != 0 && dy != 0 ? std::sqrt(2.0f) : 1.0f);
        if (c >= cost[j]) continue;
        cost[j] = c;
        from_[j] = i;
        open.push({c + estimate(j), j});
      }
  }
  // Start and goal differ by now, so a goal with no predecessor was never reached.
  if (from_[goal] < 0) return {};
  std::vector<Vec2> path;
  // Walks back from the goal and stops before adding the start, hence the reversal below.
  for (int i = goal; i != start; i = from_[i]) path.push_back(Centre(i % width_, i / width_));
  std::reverse(path.begin(), path.end());
  return path;
}

bool NavGrid::ClearRun(Vec2 a, Vec2 b) const {
  const float length = Distance(a, b);
  // Samples lie less than half a cell apart: 3 metres at 0.5 metre cells gives 13 steps of about
  // 0.23. The + 1 also avoids dividing by zero when a equals b.
  const int steps = static_cast<int>(length / (cell_ * 0.5f)) + 1;
  // A tank pressed against a wall starts in a blocked cell; only where it is going counts.
  constexpr float kStartSlack = 0.75f;
  for (int k = 0; k <= steps; ++k) {
    const float t = static_cast<float>(k) / steps;
    // On that 3 metre run the first sample tested is k = 4, at 0.92 metres. A run shorter than the
    // slack counts as clear.
    if (t * length >= kStartSlack && !IsFree(a + (b - a) * t)) return false;
  }
  return true;
}

}  // namespace zirh
