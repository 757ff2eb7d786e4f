// InputScript: a player's input played from a JSON-lines file (zirh --input): keys held and
// released, presses, typed text, clicks on widgets, pointer moves and screenshots at game times,
// and waits for trace events. It feeds the same paths a player's devices do: keys through the
// input state, clicks and the pointer through the widgets' event routing.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace zirh {
class World;
}

namespace zirh::app {

// A script that cannot be read or has a malformed line; the message names the line.
struct ScriptError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class InputScript {
 public:
  // Reads and checks the whole file; throws ScriptError.
  explicit InputScript(const std::string& path);
  ~InputScript();

  // Before the first scene loads: an await at the start already hears its events.
  void Begin(World& world);
  // Before each frame: does what is due.
  void Feed(World& world);
  // Every trace event of the run, as it happens. An await takes the first event with its keys
  // that came after the last key, text, click or pointer line ran; each event answers one await.
  void Observe(const nlohmann::json& event);

  // Every line done, and its input through a frame.
  bool finished() const;
  bool failed() const { return !failure_.empty(); }
  // What went wrong, naming the script and the line.
  const std::string& failure() const { return failure_; }
  // For a run that ends before the script does: which line was still to come.
  void RunEnded(double time, const std::string& why);
  bool takesScreenshots() const;
  // A screenshot is asked for in the coming frame.
  bool capturing() const { return screenshotPending_; }

  // One line of the script.
  struct Step;

 private:
  struct Heard;
  void Arm(double now);
  void Answer();
  void Run(World& world, const Step& step);
  void Fail(const Step& step, const std::string& what);
  std::string path_;
  std::vector<Step> steps_;
  size_t next_ = 0;
  double base_ = 0;      // game time that "at" counts from
  double armedAt_ = -1;  // when the current await started to listen; -1 before
  std::vector<Heard> heard_;  // trace events since the last action
  size_t unchecked_ = 0;      // the first of them the current await has not looked at
  bool releaseMouse_ = false;
  bool screenshotPending_ = false;
  std::string failure_;
};

}  // namespace zirh::app
