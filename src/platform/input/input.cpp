// Input state: what is held, and what happened this frame.
#include "platform/input/input.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace zirh {

namespace {

// Keeps two kinds of state: what is held, which lasts until released, and what happened this
// frame, which EndFrame clears. Events must therefore arrive before the game reads the frame, and
// EndFrame must follow the reading. Key and button names are brought to one spelling on the way in
// and in queries, so both sides meet in the same sets. Left mouse and touches also feed one
// ordered list of pointer events, where id 0 is the mouse and fingers start at 1.
std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The from side must be in lower case, because names are lowered before they are compared.
struct Alias {
  const char* from;
  const char* to;
};
// Takes both our spellings and SDL's, such as "left ctrl", and several may lead to one key:
// "enter", "return" and "keypad enter" all give Return.
constexpr Alias kKeyNames[] = {
    {"space", "Space"}, {"return", "Return"}, {"enter", "Return"}, {"escape", "Escape"}, {"esc", "Escape"},
    {"backspace", "Backspace"}, {"delete", "Delete"}, {"tab", "Tab"}, {"home", "Home"}, {"end", "End"},
    {"uparrow", "UpArrow"}, {"up", "UpArrow"}, {"downarrow", "DownArrow"}, {"down", "DownArrow"},
    {"leftarrow", "LeftArrow"}, {"left", "LeftArrow"}, {"rightarrow", "RightArrow"}, {"right", "RightArrow"},
    {"leftshift", "LeftShift"}, {"left shift", "LeftShift"}, {"rightshift", "RightShift"}, {"right shift", "RightShift"},
    {"leftcontrol", "LeftControl"}, {"left ctrl", "LeftControl"}, {"rightcontrol", "RightControl"},
    {"right ctrl", "RightControl"}, {"keypad enter", "Return"},
};

constexpr Alias kPadNames[] = {
    {"a", "A"}, {"b", "B"}, {"x", "X"}, {"y", "Y"}, {"back", "Back"}, {"start", "Start"}, {"guide", "Guide"},
    {"leftshoulder", "LeftShoulder"}, {"rightshoulder", "RightShoulder"}, {"dpup", "DPadUp"}, {"dpadup", "DPadUp"},
    {"dpdown", "DPadDown"}, {"dpaddown", "DPadDown"}, {"dpleft", "DPadLeft"}, {"dpadleft", "DPadLeft"},
    {"dpright", "DPadRight"}, {"dpadright", "DPadRight"}, {"leftstick", "LeftStick"}, {"rightstick", "RightStick"},
};

// Returns an empty string for an unknown name. Presses with such a name are dropped, so queries
// with it are false.
std::string PadName(std::string_view name) {
  std::string l = Lower(name);
  for (auto& a : kPadNames)
    if (l == a.from) return a.to;
  return {};
}

}  // namespace

std::string Input::KeyName(std::string_view name) {
  std::string l = Lower(name);
  // Single letters and digits need no table entry: "a" becomes "A". This also takes a lone "f"
  // before the function key test.
  if (l.size() == 1 && std::isalnum(static_cast<unsigned char>(l[0])))
    return std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(l[0]))));
  for (auto& a : kKeyNames)
    if (l == a.from) return a.to;
  // "f5" gives "F5", while "f13" is outside 1 to 12 and falls through to the empty name.
  if (l.size() >= 2 && l[0] == 'f' && std::all_of(l.begin() + 1, l.end(), ::isdigit)) {
    int n = std::stoi(l.substr(1));
    // Appended rather than "F" + ..., which GCC 12 warns about falsely (-Wrestrict) at -O2.
    std::string key = "F";
    if (n >= 1 && n <= 12) return key += std::to_string(n);
  }
  return {};
}

bool Input::GetKey(std::string_view key) const { return held_.count(KeyName(key)) > 0; }
bool Input::GetKeyDown(std::string_view key) const { return keysDown_.count(KeyName(key)) > 0; }
bool Input::GetKeyUp(std::string_view key) const { return keysUp_.count(KeyName(key)) > 0; }
// True on the first press as well as on auto-repeats, so a caller needs only this one test for
// repeating actions.
bool Input::GetKeyRepeat(std::string_view key) const {
  std::string k = KeyName(key);
  return keysDown_.count(k) > 0 || repeated_.count(k) > 0;
}

void Input::PressKey(std::string_view key) {
  std::string k = KeyName(key);
  // A key already held isn't pressed again, so keysDown_ gets it once per hold.
  if (k.empty() || held_.count(k)) return;
  held_.insert(k);
  keysDown_.insert(k);
}

void Input::RepeatKey(std::string_view key) {
  std::string k = KeyName(key);
  // Repeats count only for a held key; after ReleaseAll a key still physically down produces none
  // until it's pressed anew.
  if (!k.empty() && held_.count(k)) repeated_.insert(k);
}

void Input::ReleaseKey(std::string_view key) {
  std::string k = KeyName(key);
  // Only a held key reports a release. A press and release within one frame leave the key in both
  // keysDown_ and keysUp_, though it's no longer held.
  if (held_.erase(k)) keysUp_.insert(k);
}

void Input::TypeText(std::string_view utf8) { typed_ += utf8; }

bool Input::GetMouseButton(int b) const { return b >= 0 && b < 3 && mouseHeld_[b]; }
bool Input::GetMouseButtonDown(int b) const { return b >= 0 && b < 3 && mouseDown_[b]; }
bool Input::GetMouseButtonUp(int b) const { return b >= 0 && b < 3 && mouseUp_[b]; }

void Input::MoveMouse(Vec2 p) {
  mouse_ = p;
  // Pointer moves are recorded only during a left-button drag; plain hovering updates just the
  // position.
  if (mouseHeld_[0]) pointerEvents_.push_back({PointerEventType::Move, 0, p});
}

void Input::PressMouse(int b, Vec2 p) {
  if (b < 0 || b >= 3) return;
  mouse_ = p;
  // The position above is taken even when the button was already down, but no second press is
  // recorded.
  if (mouseHeld_[b]) return;
  mouseHeld_[b] = mouseDown_[b] = true;
  // Only the left button acts as a pointer; right and middle are seen through the button queries
  // alone.
  if (b == 0) pointerEvents_.push_back({PointerEventType::Down, 0, p});
}

void Input::ReleaseMouse(int b, Vec2 p) {
  if (b < 0 || b >= 3) return;
  mouse_ = p;
  if (!mouseHeld_[b]) return;
  mouseHeld_[b] = false;
  mouseUp_[b] = true;
  if (b == 0) pointerEvents_.push_back({PointerEventType::Up, 0, p});
}

void Input::TouchDown(int id, Vec2 p) {
  if (id < 1) return;
  // An id still in the list, even as Ended, is ignored, so each finger appears once.
  for (auto& t : touches_)
    if (t.fingerId == id) return;
  touches_.push_back({id, p, TouchPhase::Began});
  pointerEvents_.push_back({PointerEventType::Down, id, p});
}

void Input::TouchMove(int id, Vec2 p) {
  for (auto& t : touches_)
    if (t.fingerId == id && t.phase != TouchPhase::Ended) {
      t.position = p;
      // A touch that began this frame stays Began even if it has moved, so the game doesn't miss
      // its start.
      if (t.phase != TouchPhase::Began) t.phase = TouchPhase::Moved;
      pointerEvents_.push_back({PointerEventType::Move, id, p});
    }
}

void Input::TouchUp(int id, Vec2 p) {
  for (auto& t : touches_)
    if (t.fingerId == id && t.phase != TouchPhase::Ended) {
      t.position = p;
      // The ended touch stays listed until EndFrame, which lets the game see where it was lifted.
      t.phase = TouchPhase::Ended;
      pointerEvents_.push_back({PointerEventType::Up, id, p});
    }
}

void Input::SetControllerStick(Vec2 s) {
  // A dead zone keeps a resting stick from drifting the tank.
  constexpr float kDeadZone = 0.25f;
  float len = s.Length();
  // Works on the length, not on each axis. A length of 0.2 gives zero; (1, 1) has length 1.41 and
  // is scaled to about (0.71, 0.71), so diagonals aren't faster. The dead zone test also keeps a
  // zero length from being divided by.
  stick_ = len < kDeadZone ? Vec2{} : s * (std::min(len, 1.0f) / len);
}

bool Input::GetControllerButton(std::string_view b) const { return padHeld_.count(PadName(b)) > 0; }
bool Input::GetControllerButtonDown(std::string_view b) const { return padDown_.count(PadName(b)) > 0; }

void Input::PressControllerButton(std::string_view b) {
  std::string n = PadName(b);
  if (n.empty() || padHeld_.count(n)) return;
  padHeld_.insert(n);
  padDown_.insert(n);
}

// Controller buttons have no released-this-frame set, unlike keys and mouse buttons.
void Input::ReleaseControllerButton(std::string_view b) { padHeld_.erase(PadName(b)); }

float Input::GetAxis(std::string_view axis) const {
  std::string a = Lower(axis);
  float v = 0;
  if (a == "horizontal") {
    // Each side counts once, whether by arrow, letter or both. Opposite keys cancel to 0, and then
    // the stick decides, as it does with no key down.
    v = static_cast<float>((GetKey("RightArrow") || GetKey("D")) - (GetKey("LeftArrow") || GetKey("A")));
    if (v == 0) v = stick_.x;
  } else if (a == "vertical") {
    v = static_cast<float>((GetKey("UpArrow") || GetKey("W")) - (GetKey("DownArrow") || GetKey("S")));
    if (v == 0) v = stick_.y;
  }
  // An axis name other than the two above gives 0.
  return std::clamp(v, -1.0f, 1.0f);
}

void Input::SetFocus(bool focused) {
  focused_ = focused;
  if (!focused) ReleaseAll();
}

void Input::ReleaseAll() {
  // Must run before the clear below, so each held key still reports its release this frame.
  for (auto& k : held_) keysUp_.insert(k);
  held_.clear();
  padHeld_.clear();
  // Goes through ReleaseMouse and TouchUp rather than clearing the flags, so a drag or touch under
  // way gets its Up event. TouchUp changes entries in place and neither adds nor removes any, so
  // the loop over touches_ stays valid.
  for (int b = 0; b < 3; ++b)
    if (mouseHeld_[b]) ReleaseMouse(b, mouse_);
  for (auto& t : touches_)
    if (t.phase != TouchPhase::Ended) TouchUp(t.fingerId, t.position);
  stick_ = {};
}

// Drops what belonged to this frame. Held keys and buttons, the mouse position and the stick carry
// over to the next.
void Input::EndFrame() {
  keysDown_.clear();
  keysUp_.clear();
  repeated_.clear();
  padDown_.clear();
  typed_.clear();
  for (int b = 0; b < 3; ++b) mouseDown_[b] = mouseUp_[b] = false;
  scroll_ = {};
  pointerEvents_.clear();
  // Must come before the phases are reset, or ended touches would turn Stationary and stay in the
  // list.
  std::erase_if(touches_, [](const Touch& t) { return t.phase == TouchPhase::Ended; });
  for (auto& t : touches_) t.phase = TouchPhase::Stationary;
}

}  // namespace zirh
