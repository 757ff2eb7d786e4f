// The two-object switch flips each object on its own.
#include "ui/toggle_script.h"

#include "game/game_fixture.h"

namespace zirh::test {
namespace toggle_script_test {

// Runs the switch over all four on/off pairs and expects each object to end in the opposite of its
// own starting state. The mixed pairs matter most: a switch that copied one state to both objects
// would fail there.
TEST(ToggleScriptTest, FlipsEachObjectOnItsOwn) {
  World world(ProjectContent(), 1, "toggle");
  struct Case {
    bool one, two;
  } cases[] = {{true, false}, {false, true}, {true, true}, {false, false}};
  for (const Case& c : cases) {
    GameObject& a = world.CreateObject("A");
    GameObject& b = world.CreateObject("B");
    a.SetActive(c.one);
    b.SetActive(c.two);
    auto& toggle = world.CreateObject("Switch").AddComponent<ToggleScript>();
    toggle._1 = Ref<GameObject>(&a);
    toggle._2 = Ref<GameObject>(&b);
    toggle.Toggle();
    EXPECT_EQ(a.activeSelf(), !c.one);
    EXPECT_EQ(b.activeSelf(), !c.two);
  }
}

}  // namespace toggle_script_test
}  // namespace zirh::test
