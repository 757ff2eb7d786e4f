// Input: keys held, pressed and released this frame by name, typed text, the mouse, touches and
// game controllers. The window's event pump fills it before each frame; tests and the headless
// app inject the same events by hand. What happened "this frame" is cleared after the frame.
//
// Key names: letters "A".."Z", digits "0".."9", "Space", "Return", "Escape", "Backspace", "Delete",
// "Tab", "Home", "End", "UpArrow", "DownArrow", "LeftArrow", "RightArrow" (also "Up", "Down",
// "Left", "Right"), "LeftShift", "RightShift", "LeftControl", "RightControl", "F1".."F12".
// Case does not matter. Controller buttons: "A", "B", "X", "Y", "Back", "Start", "LeftShoulder",
// "RightShoulder", "DPadUp", "DPadDown", "DPadLeft", "DPadRight", "LeftStick", "RightStick".
#pragma once

#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "platform/scene/math.h"
#include "platform/scene/world_system.h"

namespace zirh {

enum class PointerEventType { Down, Move, Up };

// A pointer event in screen pixels; id 0 is the mouse's left button, touches count from 1.
struct PointerEvent {
  PointerEventType type;
  int id = 0;
  Vec2 position;
};

enum class TouchPhase { Began, Moved, Stationary, Ended };

struct Touch {
  int fingerId = 0;
  Vec2 position;
  TouchPhase phase = TouchPhase::Began;
};

class Input : public WorldSystem {
 public:
  // The canonical name of a key ("left" gives "LeftArrow"); empty for an unknown one.
  static std::string KeyName(std::string_view name);

  bool GetKey(std::string_view key) const;
  bool GetKeyDown(std::string_view key) const;
  bool GetKeyUp(std::string_view key) const;
  // Pressed this frame, or repeated by the keyboard while held (for editing keys).
  bool GetKeyRepeat(std::string_view key) const;
  bool anyKeyDown() const { return !keysDown_.empty(); }
  // Text typed this frame, UTF-8.
  const std::string& inputString() const { return typed_; }

  Vec2 mousePosition() const { return mouse_; }
  // Button 0 left, 1 right, 2 middle.
  bool GetMouseButton(int button) const;
  bool GetMouseButtonDown(int button) const;
  bool GetMouseButtonUp(int button) const;
  Vec2 mouseScroll() const { return scroll_; }

  int touchCount() const { return static_cast<int>(touches_.size()); }
  const Touch& GetTouch(int i) const { return touches_.at(i); }

  // The first controller: the left stick (x right, y up) with a dead zone, and buttons by name.
  Vec2 controllerStick() const { return stick_; }
  bool GetControllerButton(std::string_view button) const;
  bool GetControllerButtonDown(std::string_view button) const;
  int controllerCount() const { return controllers_; }

  // -1 to 1 from the arrows or A and D ("Horizontal"), W and S ("Vertical"), or the stick.
  float GetAxis(std::string_view axis) const;

  // Pointer events of this frame in order (the event system routes them to widgets).
  const std::vector<PointerEvent>& pointerEvents() const { return pointerEvents_; }

  bool quitRequested() const { return quit_; }
  // The application's window has the keyboard focus (always, without a window).
  bool hasFocus() const { return focused_; }

  // Injection: what the event pump calls, and what tests call.
  void PressKey(std::string_view key);
  void ReleaseKey(std::string_view key);
  // The keyboard's own repeat of a held key.
  void RepeatKey(std::string_view key);
  void TypeText(std::string_view utf8);
  void MoveMouse(Vec2 position);
  void PressMouse(int button, Vec2 position);
  void ReleaseMouse(int button, Vec2 position);
  void Scroll(Vec2 amount) { scroll_ = scroll_ + amount; }
  void TouchDown(int fingerId, Vec2 position);
  void TouchMove(int fingerId, Vec2 position);
  void TouchUp(int fingerId, Vec2 position);
  void SetControllerStick(Vec2 stick);
  void PressControllerButton(std::string_view button);
  void ReleaseControllerButton(std::string_view button);
  void SetControllerCount(int n) { controllers_ = n; }
  void RequestQuit() { quit_ = true; }
  // Releases everything held (focus lost).
  void ReleaseAll();
  // The window gained or lost the focus; losing it releases everything held.
  void SetFocus(bool focused);

  // Clears what happened this frame.
  void EndFrame() override;
  int order() const override { return 1000; }

 private:
  std::unordered_set<std::string> held_, keysDown_, keysUp_, repeated_;
  std::unordered_set<std::string> padHeld_, padDown_;
  std::string typed_;
  Vec2 mouse_;
  bool focused_ = true;
  bool mouseHeld_[3] = {false, false, false};
  bool mouseDown_[3] = {false, false, false};
  bool mouseUp_[3] = {false, false, false};
  Vec2 scroll_;
  std::vector<Touch> touches_;
  std::vector<PointerEvent> pointerEvents_;
  Vec2 stick_;
  int controllers_ = 0;
  bool quit_ = false;
};

}  // namespace zirh
