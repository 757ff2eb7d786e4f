// zirh: the game client.
#include "app/app_options.h"
#include "app/game_app.h"

// Turns the command line into options and runs the game, unless parsing already yields an exit
// code.
int main(int argc, char** argv) {
  zirh::app::AppOptions options;
  if (auto code = zirh::app::ParseOptions(argc, argv, options)) return *code;
  return zirh::app::RunGame(options);
}
