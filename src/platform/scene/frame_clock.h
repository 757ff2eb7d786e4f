// The frame clock: frame time, the fixed step, game time and the target frame rate.
#pragma once

#include <cstdint>

namespace zirh {

class FrameClock {
 public:
  static constexpr float kFixedStep = 0.02f;
  // A long frame (a stall, a debugger) advances game time by at most this much.
  static constexpr float kMaxFrameTime = 1.0f / 3.0f;

  // Game time in seconds; inside a fixed step, the time of that step.
  double time() const { return inFixedStep_ ? fixedTime_ : time_; }
  float deltaTime() const { return inFixedStep_ ? kFixedStep : deltaTime_; }
  float fixedDeltaTime() const { return kFixedStep; }
  int64_t frameCount() const { return frameCount_; }
  bool inFixedStep() const { return inFixedStep_; }

  // Frames per second the window loop aims for; -1 means as fast as allowed.
  int targetFrameRate = -1;

 private:
  friend class World;
  double time_ = 0;
  double fixedTime_ = 0;
  float deltaTime_ = 0;
  int64_t frameCount_ = 0;
  bool inFixedStep_ = false;
};

}  // namespace zirh
