// Reading an input script, and playing it into the world frame by frame.
#include "app/input_script.h"

#include <algorithm>
#include <fstream>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "platform/input/input.h"
#include "platform/render/renderer.h"
#include "platform/scene/world.h"
#include "platform/widgets/event_system.h"
#include "platform/widgets/input_field.h"
#include "platform/widgets/screen_widgets.h"

namespace zirh::app {

namespace {

// Scripts place the pointer on this canvas, whatever the window's size.
constexpr float kReferenceWidth = 1280, kReferenceHeight = 720;
// Each due time is compared with this slack: a line at 1.0 runs when the clock reads 0.99995,
// instead of one frame late.
constexpr double kEpsilon = 1e-4;  // frame times add up in single precision

// A new action must be added to both lists and to the chain in ParseLine, whose last branch takes
// whatever is left as an await.
constexpr const char* kActions[] = {"key", "press", "text", "click", "pointer", "await", "screenshot"};
constexpr const char* kKeys[] = {"at", "down", "within", "key", "press", "text", "click", "pointer", "await", "screenshot"};

// Only a message that starts with a bracket is cut, through the first "] "; any other comes back
// whole.
std::string Trimmed(std::string what) {
  // nlohmann prefixes its messages with "[json.exception.parse_error.101] ".
  if (auto end = what.find("] "); !what.empty() && what[0] == '[' && end != std::string::npos) what.erase(0, end + 2);
  return what;
}

}  // namespace

// One checked line. ParseLine fills just the fields its kind uses, and the constructor adds line
// and source for messages.
struct InputScript::Step {
  enum class Kind { Key, Press, Text, Click, Pointer, Await, Screenshot };
  int line = 0;
  std::string source;  // the line as written, for messages
  Kind kind = Kind::Key;
  double at = 0;       // seconds after the start, or after the last awaited event
  bool hasAt = false;  // without "at", a line follows the one before it at once
  std::string name;    // key, text, widget or file
  bool down = false;
  bool hasDown = false;
  Vec2 pointer;        // on the reference canvas
  nlohmann::json awaited;
  double within = 0;
};

// An event kept since the last action. Once answered it is spent, so two equal awaits in a row
// need two events.
struct InputScript::Heard {
  nlohmann::json event;
  bool answered = false;
};

namespace {

using Step = InputScript::Step;

// One line into a step; throws a message without the line number.
Step ParseLine(const std::string& text) {
  nlohmann::json j;
  try {
    j = nlohmann::json::parse(text);
  } catch (const nlohmann::json::parse_error& e) {
    throw ScriptError("not JSON: " + Trimmed(e.what()));
  }
  if (!j.is_object()) throw ScriptError("expected a JSON object such as {\"at\": 1.0, \"press\": \"Space\"}");
  // A misspelt key stops the script here instead of being silently ignored during the run.
  for (auto& [key, value] : j.items())
    if (std::find(std::begin(kKeys), std::end(kKeys), key) == std::end(kKeys))
      throw ScriptError("unknown key \"" + key + "\" (a line has \"at\" and one of key, press, text, click, pointer, "
                        "await, screenshot)");
  std::vector<std::string> actions;
  for (const char* a : kActions)
    if (j.contains(a)) actions.emplace_back(a);
  if (actions.size() != 1)
    throw ScriptError(actions.empty() ? "no action: give one of key, press, text, click, pointer, await, screenshot"
                                      : "one action a line, not both \"" + actions[0] + "\" and \"" + actions[1] + "\"");
  const std::string action = actions[0];
  const nlohmann::json& value = j[action];

  Step s;
  if (auto at = j.find("at"); at != j.end()) {
    if (!at->is_number() || at->get<double>() < 0) throw ScriptError("\"at\" must be a number of seconds, 0 or more");
    s.at = at->get<double>();
    s.hasAt = true;
  }
  if (j.contains("down") && action != "key" && action != "pointer")
    throw ScriptError("\"down\" goes with \"key\" or \"pointer\"");
  if (j.contains("within") && action != "await") throw ScriptError("\"within\" goes with \"await\"");
  // hasDown keeps a missing "down" apart from false: "key" insists on it, while "pointer" without
  // it just moves the mouse.
  if (auto down = j.find("down"); down != j.end()) {
    if (!down->is_boolean()) throw ScriptError("\"down\" must be true (pressed) or false (released)");
    s.down = down->get<bool>();
    s.hasDown = true;
  }
  // Only "text" may be an empty string; an empty key, widget or file name is refused.
  auto needString = [&](const char* what) {
    if (!value.is_string() || (action != "text" && value.get<std::string>().empty()))
      throw ScriptError(fmt::format("\"{}\" must be {}", action, what));
    s.name = value.get<std::string>();
  };
  // The name is looked up at load, so an unknown key fails before the game starts rather than
  // halfway through the run.
  auto needKey = [&] {
    needString("a key name such as \"Space\", \"Up\", \"W\" or \"Return\"");
    if (Input::KeyName(s.name).empty())
      throw ScriptError("unknown key \"" + s.name + "\" (letters, digits, Space, Return, Escape, Backspace, Tab, Up, "
                        "Down, Left, Right, LeftShift, F1 ... are known)");
  };
  if (action == "key") {
    s.kind = Step::Kind::Key;
    needKey();
    if (!s.hasDown) throw ScriptError("\"key\" needs \"down\": true (held from now) or false (released)");
  } else if (action == "press") {
    s.kind = Step::Kind::Press;
    needKey();
  } else if (action == "text") {
    s.kind = Step::Kind::Text;
    needString("the text to type");
  } else if (action == "click") {
    s.kind = Step::Kind::Click;
    needString("the name of a widget: a field, a bound operation, an object name or its text");
  } else if (action == "screenshot") {
    s.kind = Step::Kind::Screenshot;
    needString("the PNG file to write");
  } else if (action == "pointer") {
    s.kind = Step::Kind::Pointer;
    if (!value.is_array() || value.size() != 2 || !value[0].is_number() || !value[1].is_number())
      throw ScriptError("\"pointer\" must be [x, y] on the 1280x720 canvas");
    s.pointer = {value[0].get<float>(), value[1].get<float>()};
    // The edges belong to the canvas: [1280, 720] is accepted, [1281, 720] is not.
    if (s.pointer.x < 0 || s.pointer.x > kReferenceWidth || s.pointer.y < 0 || s.pointer.y > kReferenceHeight)
      throw ScriptError("\"pointer\" lies off the 1280x720 canvas");
  } else {
    s.kind = Step::Kind::Await;
    if (!value.is_object() || !value.contains("event") || !value["event"].is_string())
      throw ScriptError("\"await\" must be the keys of a trace event, with its \"event\": {\"event\": \"menu\", "
                        "\"name\": \"Title\"}");
    s.awaited = value;
    auto within = j.find("within");
    if (within == j.end() || !within->is_number() || within->get<double>() <= 0)
      throw ScriptError("\"await\" needs \"within\": the seconds to wait at most");
    s.within = within->get<double>();
  }
  return s;
}

// The awaited keys need only be a subset: {"event": "menu"} matches a menu event whatever else it
// carries. Values must be equal, and a missing key is no match.
bool Matches(const nlohmann::json& awaited, const nlohmann::json& event) {
  for (auto& [key, value] : awaited.items())
    if (auto it = event.find(key); it == event.end() || *it != value) return false;
  return true;
}

}  // namespace

// Reads and checks the whole script up front, so a bad line throws with its number before any line
// is played.
InputScript::InputScript(const std::string& path) : path_(path) {
  std::ifstream in(path);
  if (!in) throw ScriptError("cannot read the input script '" + path + "': check the path");
  std::string text;
  double previous = 0;
  int previousLine = 0;
  for (int line = 1; std::getline(in, text); ++line) {
    // Blank lines are skipped but still counted, so messages give the line number an editor shows.
    if (text.find_first_not_of(" \t\r") == std::string::npos) continue;
    Step s;
    try {
      s = ParseLine(text);
    } catch (const ScriptError& e) {
      throw ScriptError(fmt::format("input script '{}' line {}: {}", path, line, e.what()));
    }
    s.line = line;
    s.source = text;
    // After a line at 2.0, a line without "at" is also due at 2.0; after an await it gets 0, the
    // moment of the event.
    if (!s.hasAt) s.at = previous;
    if (s.at < previous - kEpsilon)
      throw ScriptError(fmt::format("input script '{}' line {}: \"at\" {} comes before line {}'s {}; lines run in order "
                                    "(after an await, \"at\" counts from the awaited event)",
                                    path, line, s.at, previousLine, previous));
    // An await restarts the count, so 5.0, an await, then 0.5 is in order.
    previous = s.kind == Step::Kind::Await ? 0 : s.at;
    previousLine = line;
    steps_.push_back(std::move(s));
  }
}

// Defined here because destroying the stored steps and events needs the complete Step and Heard.
InputScript::~InputScript() = default;

bool InputScript::takesScreenshots() const {
  for (const Step& s : steps_)
    if (s.kind == Step::Kind::Screenshot) return true;
  return false;
}

// Running the last line is not enough: a click still owes its release and a screenshot its check,
// both done by the next Feed.
bool InputScript::finished() const { return next_ >= steps_.size() && !releaseMouse_ && !screenshotPending_; }

// The first failure is kept; later ones do not replace it.
void InputScript::Fail(const Step& s, const std::string& what) {
  if (failure_.empty()) failure_ = fmt::format("input script '{}' line {}: {}", path_, s.line, what);
}

// Turns an unplayed line into a failure that names it and says why the run ended. With no lines
// left, or after an earlier failure, it changes nothing.
void InputScript::RunEnded(double time, const std::string& why) {
  if (next_ >= steps_.size() || failed()) return;
  const Step& s = steps_[next_];
  const bool waiting = s.kind == Step::Kind::Await && armedAt_ >= 0;
  Fail(s, fmt::format("{} when the run ended at {:.2f} s ({}): {}", waiting ? "still waiting" : "not reached", time, why,
                      s.source));
}

// Called before the first scene loads, so an await on the first line can already hear the events
// of that load.
void InputScript::Begin(World& world) { Arm(world.clock().time()); }

// Starts the next step's wait if it is an await and is due. armedAt_ is negative while no await is
// listening; one already armed is left alone, so its time limit does not restart.
void InputScript::Arm(double now) {
  if (next_ >= steps_.size() || armedAt_ >= 0) return;
  const Step& s = steps_[next_];
  if (s.kind != Step::Kind::Await || now < base_ + s.at - kEpsilon) return;
  armedAt_ = now;
  unchecked_ = 0;  // a new await looks at everything heard since the last action
}

// Events are kept even while no await is armed, because the next await may look back at them.
void InputScript::Observe(const nlohmann::json& event) {
  if (failed() || next_ >= steps_.size()) return;
  heard_.push_back({event, false});
  Answer();
}

// Loops because answering one await may arm the next, which an event already heard may answer too.
// If awaits take events at 4.0 and then 3.2, base_ stays 4.0, and a line at 0.5 is due at 4.5.
void InputScript::Answer() {
  while (armedAt_ >= 0) {
    const Step& s = steps_[next_];
    auto it = std::find_if(heard_.begin() + static_cast<long>(unchecked_), heard_.end(),
                           [&](const Heard& h) { return !h.answered && Matches(s.awaited, h.event); });
    // Events looked at once are not searched again for this await; the next call starts with the
    // new ones.
    unchecked_ = heard_.size();
    if (it == heard_.end()) return;
    it->answered = true;
    // Later lines count from the moment the event came, or from a later one an await before
    // took (awaits in a row may be answered out of order); an await right after listens at once.
    base_ = std::max(base_, it->event.value("t", base_));
    // Both changes must come before Arm, which reads the step at next_ and returns at once while
    // armedAt_ is set.
    ++next_;
    armedAt_ = -1;
    Arm(base_);
  }
}

// Runs before each world frame: it first finishes what the last frame left open, then plays every
// line that is due, stopping at the first that must wait.
void InputScript::Feed(World& world) {
  if (failed()) return;
  Input& input = world.Service<Input>();
  if (releaseMouse_) {
    // A click holds the button for one frame, as a tap does.
    input.ReleaseMouse(0, input.mousePosition());
    releaseMouse_ = false;
  }
  // The frame between the two calls has been drawn by now. Feed returned right after the
  // screenshot line, so that line is still the one before next_.
  if (screenshotPending_) {
    screenshotPending_ = false;
    Renderer& renderer = Renderer::Of(world);
    if (!renderer.captured())
      return Fail(steps_[next_ - 1], "no screenshot written: " +
                                         (renderer.captureError().empty() ? "no frame was drawn" : renderer.captureError()));
  }
  const double now = world.clock().time();
  while (next_ < steps_.size() && !failed()) {
    const Step& s = steps_[next_];
    if (now < base_ + s.at - kEpsilon) return;
    if (s.kind == Step::Kind::Await) {
      // Arms an await whose "at" has only now been reached; others were armed earlier and keep
      // their start.
      Arm(now);
      const size_t waiting = next_;
      Answer();
      // Answer may have moved on by several awaits, so s is out of date and the loop fetches the
      // step again.
      if (next_ != waiting) continue;
      // The limit is tested after Answer, so an event from the last frame still counts. Armed at
      // 2.0 with "within" 3, it fails once the clock passes 5.0001.
      if (now > armedAt_ + s.within + kEpsilon)
        Fail(s, fmt::format("await {} did not come within {} s (from {:.2f} s to {:.2f} s)", s.awaited.dump(), s.within,
                            armedAt_, now));
      return;
    }
    // Cleared before the action, not after, so that events the action itself causes remain for the
    // await that follows.
    heard_.clear();
    unchecked_ = 0;
    Run(world, s);
    ++next_;
    // Arming here starts the time limit of a following await at the action, and lets it hear the
    // coming frame.
    Arm(now);
    // The pressed button and the captured frame need a frame of their own.
    if (releaseMouse_ || screenshotPending_) return;
  }
}

void InputScript::Run(World& world, const Step& s) {
  Input& input = world.Service<Input>();
  EventSystem& events = EventSystem::Of(world);
  switch (s.kind) {
    case Step::Kind::Key:
      if (s.down) input.PressKey(s.name);
      else input.ReleaseKey(s.name);
      return;
    case Step::Kind::Press:
      // Both halves go in at once, so unlike a click nothing is left for the next Feed.
      input.PressKey(s.name);
      input.ReleaseKey(s.name);
      return;
    case Step::Kind::Text: {
      // The cast gives null both when nothing is selected and when the selected widget is no input
      // field, so one test covers both.
      auto* field = dynamic_cast<InputField*>(events.selected());
      if (!field || !field->isFocused()) return Fail(s, "text \"" + s.name + "\": no input field has the focus; click one first");
      input.TypeText(s.name);
      return;
    }
    case Step::Kind::Pointer: {
      Vec2 screen = events.screenSize();
      // Scales from the reference canvas to the real screen: [640, 360] becomes (960, 540) at
      // 1920x1080.
      Vec2 at{s.pointer.x * screen.x / kReferenceWidth, s.pointer.y * screen.y / kReferenceHeight};
      input.MoveMouse(at);
      if (s.hasDown && s.down) input.PressMouse(0, at);
      if (s.hasDown && !s.down) input.ReleaseMouse(0, at);
      return;
    }
    case Step::Kind::Click: {
      std::string error;
      // Looked up when the line runs, so the widget must be on screen by then; an await before the
      // click can make sure of that.
      std::optional<ScreenWidget> widget = ScreenWidgets(world).Find(s.name, error);
      if (!widget) return Fail(s, "click \"" + s.name + "\": " + error);
      input.MoveMouse(widget->centre);
      input.PressMouse(0, widget->centre);
      // Makes Feed stop here for this frame and release the button on its next call.
      releaseMouse_ = true;
      return;
    }
    case Step::Kind::Screenshot:
      // This only asks for the capture; the coming frame draws it, and the next Feed checks that
      // it was written.
      Renderer::Of(world).CaptureNextFrame(s.name);
      screenshotPending_ = true;
      return;
    // Feed handles awaits itself and does not pass them here.
    case Step::Kind::Await: return;
  }
}

}  // namespace zirh::app
