// GameApp: builds the world from the content and runs it, headless or in a window.
#pragma once

#include "app/app_options.h"

namespace zirh::app {

// Runs the game as the options say; returns the process's exit code.
int RunGame(const AppOptions& options);

}  // namespace zirh::app
