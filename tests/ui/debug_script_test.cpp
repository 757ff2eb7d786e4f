// The diagnostics component: its button, its default text, and the focus lines in the log.
#include "ui/debug_script.h"

#include "game/game_fixture.h"
#include "platform/input/input.h"

namespace zirh::test {
namespace debug_script_test {

// Presses the component's button twice, each press adding an X to its text, then takes the input
// focus away and gives it back while frames run, and reads the log for the two focus lines.
TEST(DebugScriptTest, ButtonGrowsTheTextAndFocusChangesAreLoggedOnce) {
  World world(ProjectContent(), 1, "debug");
  world.log().echo = false;
  auto& debug = world.CreateObject("Debug").AddComponent<DebugScript>();
  EXPECT_EQ(debug.publicAndReadOnlyText, "TRY TO EDIT ME :D");
  debug.Button();
  debug.Button();
  EXPECT_EQ(debug.betterTextArea, "XX");
  auto& input = world.Service<Input>();
  auto lines = [&] {
    std::vector<std::string> out;
    // Other records are passed over, so unrelated logging cannot upset the comparison.
    for (auto& r : world.log().records())
      if (r.text == "IT IS!" || r.text == "NOT IN BACKGROUND") out.push_back(r.text);
    return out;
  };
  world.Frame(0.02f);
  input.SetFocus(false);
  world.Frame(0.02f);
  // A second frame without focus must add no line: the change is logged, not the state.
  world.Frame(0.02f);
  input.SetFocus(true);
  world.Frame(0.02f);
  EXPECT_EQ(lines(), (std::vector<std::string>{"IT IS!", "NOT IN BACKGROUND"}));
}

}  // namespace debug_script_test
}  // namespace zirh::test
