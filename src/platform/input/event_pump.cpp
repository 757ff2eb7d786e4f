// The SDL event pump: keys by our names, text, mouse (touch-made mouse events skipped, touches
// arrive as themselves), fingers in window pixels, and the first game controller.
#include "platform/input/event_pump.h"

#include <SDL.h>

#include <string>

#include "platform/input/input.h"

namespace zirh {

namespace {

// Each pump empties SDL's queue into calls on Input, then samples the left stick of the one open
// controller. StartInputDevices opens a controller already present, and later ones are opened when
// their added event arrives. This pointer is the shared state: null means no controller, and it's
// cleared when the device is gone.
SDL_GameController* gController = nullptr;

// Names the keys whose SDL names differ from ours, and folds the keypad's Enter into Return. Other
// keys go through Input::KeyName, which gives an empty string for a key it doesn't know; Input
// then ignores the event.
std::string KeyOf(SDL_Keycode key) {
  switch (key) {
    case SDLK_UP: return "UpArrow";
    case SDLK_DOWN: return "DownArrow";
    case SDLK_LEFT: return "LeftArrow";
    case SDLK_RIGHT: return "RightArrow";
    case SDLK_KP_ENTER: return "Return";
    case SDLK_LCTRL: return "LeftControl";
    case SDLK_RCTRL: return "RightControl";
    case SDLK_LSHIFT: return "LeftShift";
    case SDLK_RSHIFT: return "RightShift";
    default: return Input::KeyName(SDL_GetKeyName(key));
  }
}

// An unlisted button gives an empty name, which Input ignores for both press and release.
const char* PadButton(uint8_t b) {
  switch (b) {
    case SDL_CONTROLLER_BUTTON_A: return "A";
    case SDL_CONTROLLER_BUTTON_B: return "B";
    case SDL_CONTROLLER_BUTTON_X: return "X";
    case SDL_CONTROLLER_BUTTON_Y: return "Y";
    case SDL_CONTROLLER_BUTTON_BACK: return "Back";
    case SDL_CONTROLLER_BUTTON_START: return "Start";
    case SDL_CONTROLLER_BUTTON_GUIDE: return "Guide";
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return "LeftShoulder";
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return "RightShoulder";
    case SDL_CONTROLLER_BUTTON_DPAD_UP: return "DPadUp";
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return "DPadDown";
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return "DPadLeft";
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return "DPadRight";
    case SDL_CONTROLLER_BUTTON_LEFTSTICK: return "LeftStick";
    case SDL_CONTROLLER_BUTTON_RIGHTSTICK: return "RightStick";
    default: return "";
  }
}

// Does nothing while a controller is open, so a second one plugged in doesn't take over. A device
// that fails to open leaves the pointer null and the loop tries the next.
void OpenController() {
  if (gController) return;
  for (int i = 0; i < SDL_NumJoysticks(); ++i)
    if (SDL_IsGameController(i) && (gController = SDL_GameControllerOpen(i))) return;
}

// SDL gives finger positions as fractions of the window, so 0.5 across a window 800 wide becomes
// 400. If the event names no known window, the one with keyboard focus is used; with neither, the
// result is 0, 0.
Vec2 FingerPixels(const SDL_TouchFingerEvent& f) {
  SDL_Window* w = SDL_GetWindowFromID(f.windowID);
  if (!w) w = SDL_GetKeyboardFocus();
  int width = 0, height = 0;
  if (w) SDL_GetWindowSize(w, &width, &height);
  return {f.x * static_cast<float>(width), f.y * static_cast<float>(height)};
}

// Keeps the low 30 bits so the id fits an int, then adds one: finger 0 becomes 1. Input refuses
// touch ids below 1 and uses 0 for the mouse in pointer events.
int FingerId(SDL_FingerID id) { return static_cast<int>(id & 0x3fffffff) + 1; }

}  // namespace

void StartInputDevices() {
  if (SDL_WasInit(SDL_INIT_GAMECONTROLLER) == 0) SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);
  OpenController();
  // Without the video subsystem there is no text input to start.
  if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_StartTextInput();
}

bool PumpEvents(Input& input) {
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_QUIT: input.RequestQuit(); break;
      case SDL_KEYDOWN: {
        std::string k = KeyOf(e.key.keysym.sym);
        // Auto-repeats are kept apart from presses, so holding a key counts as one GetKeyDown but
        // several GetKeyRepeat.
        if (e.key.repeat) input.RepeatKey(k);
        else input.PressKey(k);
        break;
      }
      case SDL_KEYUP: input.ReleaseKey(KeyOf(e.key.keysym.sym)); break;
      case SDL_TEXTINPUT: input.TypeText(e.text.text); break;
      case SDL_MOUSEMOTION:
        if (e.motion.which != SDL_TOUCH_MOUSEID) input.MoveMouse({static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)});
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        if (e.button.which == SDL_TOUCH_MOUSEID) break;
        // Input numbers the buttons left 0, right 1, middle 2. Any other button becomes -1, which
        // Input rejects.
        int b = e.button.button == SDL_BUTTON_LEFT ? 0 : e.button.button == SDL_BUTTON_RIGHT ? 1 : e.button.button == SDL_BUTTON_MIDDLE ? 2 : -1;
        Vec2 p{static_cast<float>(e.button.x), static_cast<float>(e.button.y)};
        if (e.type == SDL_MOUSEBUTTONDOWN) input.PressMouse(b, p);
        else input.ReleaseMouse(b, p);
        break;
      }
      case SDL_MOUSEWHEEL: input.Scroll({e.wheel.preciseX, e.wheel.preciseY}); break;
      case SDL_FINGERDOWN: input.TouchDown(FingerId(e.tfinger.fingerId), FingerPixels(e.tfinger)); break;
      case SDL_FINGERMOTION: input.TouchMove(FingerId(e.tfinger.fingerId), FingerPixels(e.tfinger)); break;
      case SDL_FINGERUP: input.TouchUp(FingerId(e.tfinger.fingerId), FingerPixels(e.tfinger)); break;
      case SDL_CONTROLLERDEVICEADDED: OpenController(); break;
      case SDL_CONTROLLERDEVICEREMOVED:
        // The event may concern another device, so ours is closed only if it's the one no longer
        // attached.
        if (gController && !SDL_GameControllerGetAttached(gController)) {
          SDL_GameControllerClose(gController);
          gController = nullptr;
          // The stick is sampled below only while a controller is open, so without this reset its
          // last tilt would stay in force.
          input.SetControllerStick({});
        }
        break;
      case SDL_CONTROLLERBUTTONDOWN: input.PressControllerButton(PadButton(e.cbutton.button)); break;
      case SDL_CONTROLLERBUTTONUP: input.ReleaseControllerButton(PadButton(e.cbutton.button)); break;
      case SDL_WINDOWEVENT:
        // Losing focus releases everything held, because the matching key-up may go to another
        // window.
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) input.SetFocus(false);
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) input.SetFocus(true);
        break;
      default: break;
    }
  }
  if (gController) {
    // SDL's range is -32768 to 32767, so full negative tilt comes out slightly past -1;
    // SetControllerStick limits the length.
    auto axis = [](SDL_GameControllerAxis a) { return SDL_GameControllerGetAxis(gController, a) / 32767.0f; };
    // SDL's y axis points down; ours points up.
    input.SetControllerStick({axis(SDL_CONTROLLER_AXIS_LEFTX), -axis(SDL_CONTROLLER_AXIS_LEFTY)});
  }
  input.SetControllerCount(gController ? 1 : 0);
  // The whole queue is handled even after a quit event, so the other events of that frame still
  // reach Input.
  return !input.quitRequested();
}

}  // namespace zirh
