// The SDL event pump: turns the window's keyboard, text, mouse, touch and controller events into
// Input calls. Returns false once the user asked to quit (closed the window).
#pragma once

namespace zirh {

class Input;

// Opens the game controllers present and starts text input; call once after the window opens.
void StartInputDevices();
bool PumpEvents(Input& input);

}  // namespace zirh
