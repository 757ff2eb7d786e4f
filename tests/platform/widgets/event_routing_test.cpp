// Pointer routing: the topmost interactable widget under the pointer gets the events; hidden and
// non-interactable widgets get nothing; clicks bound in data call operations by name.
#include "platform/scene/type_builder.h"
#include "platform/widgets/button.h"
#include "platform/widgets/image.h"
#include "tests/platform/widgets/widget_fixture.h"

namespace zirh {
namespace test {
// Loads small JSON scenes, drives them with simulated mouse, touch and key input, and reads the
// outcome from a Counter that the scenes' buttons call by name. Input is queued first and takes
// effect in the Frame that follows, while Press, Release and SetActive called from code act at
// once. The bound calls add different amounts or texts, so the Counter's totals and lists show
// which widget reacted and in what order. The first fixture covers clicks and bindings, the second
// the Escape key.
void Counter::Describe(TypeBuilder<Counter>& t) {
  // These strings are what a scene writes after the dot in "Counter.Add". The compiler does not
  // link the two, so a name changed here must be changed in the scenes' JSON as well.
  t.Field("clicks", &Counter::clicks)
      .Operation("Click", &Counter::Click)
      .Operation("Add", &Counter::Add)
      .Operation("Say", &Counter::Say)
      .Operation("Value", &Counter::Value);
}
// Lets a scene create the component from {"type": "Counter"}. The screen widgets test loads such a
// scene too and registers no Counter itself, so it depends on this line.
ZIRH_REGISTER_COMPONENT(Counter, Component)
}  // namespace test

namespace {

using test::Screen;

// Two buttons stacked at the centre (Top drawn over Bottom), and a third one to the right.
constexpr const char* kButtons = R"({"objects": [
  {"name": "Log", "components": [{"type": "Counter"}]},
  {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
    {"name": "Bottom", "components": [{"type": "RectTransform", "sizeDelta": [200, 100]}, {"type": "Image"},
      {"type": "Button", "onClick": [{"target": "Log", "method": "Counter.Add", "argument": 1}]}]},
    {"name": "Top", "components": [{"type": "RectTransform", "sizeDelta": [200, 100]}, {"type": "Image"},
      {"type": "Button", "onClick": [{"target": "Log", "method": "Counter.Add", "argument": 10}]}],
     "children": [{"name": "Label", "components": [{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
                                                 {"type": "Text", "text": "Başla"}]}]},
    {"name": "Side", "components": [{"type": "RectTransform", "anchoredPosition": [400, 0], "sizeDelta": [100, 100]}, {"type": "Image"},
      {"type": "Button", "onClick": [{"target": "Log", "method": "Counter.Say", "argument": "Sağ"},
                                     {"target": "Canvas/Side", "method": "GameObject.SetActive", "argument": false}]}]}
  ]}]})";

struct EventRouting : test::PresentationFixture {
  // Belongs to the scene loaded in SetUp. A test that loads another scene has to look its Counter
  // up again, as the bad bindings test does.
  test::Counter* log = nullptr;
  // Inside both stacked buttons: each is 200x100 around the canvas centre, so it spans x 540 to
  // 740 and y 310 to 410.
  const Vec2 centre = Screen(640, 360);
  void SetUp() override {
    MakeWorld();
    Load("Buttons", kButtons);
    log = Get<test::Counter>("Log");
  }
};

// Bottom adds 1 and Top adds 10, so the total names the receiver: 10 is Top alone, 1 is Bottom
// alone, 11 would be both.
TEST_F(EventRouting, TopmostWidgetGetsTheClickThroughItsLabel) {
  Click(centre);
  EXPECT_EQ(log->total, 10) << "Top lies over Bottom; its label catches no pointer";
  // Side is anchored 400 right of the centre, so its middle is at x = 640 + 400 = 1040.
  Click(Screen(1040, 360));
  EXPECT_EQ(log->texts, std::vector<std::string>{"Sağ"});
  EXPECT_FALSE(world->Find("Canvas/Side")) << "the second bound call hid the button";
  Click(Screen(20, 20));
  EXPECT_EQ(log->total, 10) << "nothing under the pointer";
}

TEST_F(EventRouting, HiddenWidgetsGetNothingAndLetThePointerThrough) {
  // With Top gone the same point hits Bottom, which adds 1. A total of 10 would mean that the
  // hidden button still reacts.
  world->Find("Canvas/Top")->SetActive(false);
  Click(centre);
  EXPECT_EQ(log->total, 1) << "the hidden Top neither clicks nor covers Bottom";
  world->Find("Canvas")->SetActive(false);
  Click(centre);
  EXPECT_EQ(log->total, 1) << "a hidden canvas hides every widget on it";
}

TEST_F(EventRouting, NonInteractableWidgetsGetNothingAndStillCoverWhatIsUnder) {
  auto* top = Get<Button>("Canvas/Top");
  int downs = 0;
  // Counts presses apart from clicks, since a total of 0 alone would not show that the press was
  // held back as well.
  top->onPointerDown.AddListener([&] { ++downs; });
  top->interactable = false;
  Click(centre);
  EXPECT_EQ(log->total, 0);
  EXPECT_EQ(downs, 0);
  // Click and Press check interactable themselves, so the rule does not rest on pointer routing
  // alone.
  top->Click();
  top->Press();
  EXPECT_EQ(log->total, 0) << "nor from code";
  EXPECT_FALSE(top->isPressed());
  // Bottom is disabled and Top hidden, so the pointer now meets Bottom first. If it still reacted,
  // the total would be 1.
  Get<Button>("Canvas/Bottom")->SetEnabled(false);
  world->Find("Canvas/Top")->SetActive(false);
  Click(centre);
  EXPECT_EQ(log->total, 0) << "a disabled button is not interactable either";
}

TEST_F(EventRouting, ClickNeedsTheReleaseOverTheSameWidget) {
  auto* top = Get<Button>("Canvas/Top");
  std::vector<std::string> events;
  top->onPointerDown.AddListener([&] { events.push_back("down"); });
  top->onPointerUp.AddListener([&] { events.push_back("up"); });
  top->onClick.AddListener([&] { events.push_back("click"); });
  // Press and release each get their own Frame, so the held state between them can be checked.
  input->PressMouse(0, centre);
  Frame();
  EXPECT_TRUE(top->isPressed());
  // The release is far from the button, yet the pressed widget still gets its up event, so it
  // cannot stay stuck down. Only the click is withheld.
  input->ReleaseMouse(0, Screen(20, 20));
  Frame();
  EXPECT_EQ(events, (std::vector<std::string>{"down", "up"}));
  EXPECT_EQ(log->total, 0);
  input->TouchDown(3, centre);
  Frame();
  input->TouchUp(3, centre);
  Frame();
  // The list was not cleared, so the first two entries are from the mouse. The touch adds three,
  // with up coming before click.
  EXPECT_EQ(events, (std::vector<std::string>{"down", "up", "down", "up", "click"})) << "a touch clicks as the mouse does";
  EXPECT_EQ(log->total, 10);
}

TEST_F(EventRouting, PressFromCodeDrivesThePadAndHidingReleases) {
  auto* side = Get<Button>("Canvas/Side");
  int downs = 0, ups = 0;
  side->onPointerDown.AddListener([&] { ++downs; });
  side->onPointerUp.AddListener([&] { ++ups; });
  // No Frame is needed here: the listeners run inside the call. The second Press finds the button
  // already held and raises nothing.
  side->Press();
  side->Press();
  EXPECT_EQ(downs, 1) << "a held button is not pressed again";
  side->Release();
  EXPECT_EQ(ups, 1);
  EXPECT_TRUE(log->texts.empty()) << "press and release from code do not click";
  // Held again, then hidden without a Release. The up event comes from SetActive itself, taking
  // ups from 1 to 2.
  side->Press();
  world->Find("Canvas/Side")->SetActive(false);
  EXPECT_EQ(ups, 2) << "a hidden pad button lets go";
}

TEST_F(EventRouting, BadBindingsAreLoggedAndDoNothing) {
  // Three bindings that each fail in their own way stand before a good one, so clicks reaches 1
  // only if a failed call does not stop those after it.
  Load("Bad", R"({"objects": [
    {"name": "Log", "components": [{"type": "Counter"}]},
    {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
      {"name": "B", "components": [{"type": "RectTransform", "sizeDelta": [200, 100]}, {"type": "Image"}, {"type": "Button", "onClick": [
        {"target": "Log", "method": "Counter.Missing"},
        {"target": "Log", "method": "Counter.Add", "argument": "text"},
        {"target": "/Nowhere", "method": "Counter.Click"},
        {"target": "Log", "method": "Counter.Click"}]}]}]}]})");
  Click(centre);
  EXPECT_EQ(Get<test::Counter>("Log")->clicks, 1) << "the good call still runs";
  EXPECT_TRUE(world->log().Contains("no bindable operation 'Missing'", LogLevel::Error));
  // Arguments are counted from 1 in the message: Add takes a single int and was given a text.
  EXPECT_TRUE(world->log().Contains("argument 1 has the wrong type", LogLevel::Error));
  // The target is written "/Nowhere" in the scene, but the message gives the name without its
  // leading slash.
  EXPECT_TRUE(world->log().Contains("no active object 'Nowhere'", LogLevel::Error));
}

TEST_F(EventRouting, MalformedBindingsAreRefusedWhenTheSceneLoads) {
  Scene("Broken", R"({"objects": [{"name": "C", "components": [{"type": "Canvas"}], "children": [
    {"name": "B", "components": [{"type": "Button", "onClick": [{"target": "C", "method": "NoDot"}]}]}]}]})");
  // Handing over the JSON above does not throw; loading the scene does. A method without a dot is
  // thus an error of the whole scene, unlike a well-formed name that matches nothing, which is
  // only logged.
  try {
    world->LoadSceneNow("Broken");
    FAIL() << "accepted";
  } catch (const DataError& e) {
    EXPECT_NE(std::string(e.what()).find("\"Component.Operation\""), std::string::npos) << e.what();
  }
}

// Escape closes the topmost panel that has a cancel button, as a click on that button would: a
// settings panel and, over it, a pop-up on one canvas, a chat on a canvas drawn under that one,
// and a wait screen (no close button) that can cover them all.
constexpr const char* kPanels = R"({"objects": [
  {"name": "Log", "components": [{"type": "Counter"}]},
  {"name": "Hud", "components": [{"type": "Canvas", "sortingOrder": 0}], "children": [
    {"name": "Leave", "components": [{"type": "RectTransform", "anchoredPosition": [-500, 300], "sizeDelta": [100, 40]}, {"type": "Image"},
      {"type": "Button", "onClick": [{"target": "Log", "method": "Counter.Say", "argument": "leave"}]}]},
    {"name": "Chat", "components": [{"type": "RectTransform", "anchoredPosition": [-400, 0], "sizeDelta": [300, 200]}, {"type": "Image"}],
     "children": [{"name": "Close", "components": [{"type": "RectTransform", "sizeDelta": [30, 30]}, {"type": "Image"},
       {"type": "Button", "cancel": true, "onClick": [{"target": "Log", "method": "Counter.Say", "argument": "chat"},
                                                      {"target": "Hud/Chat", "method": "GameObject.SetActive", "argument": false}]}]}]}
  ]},
  {"name": "Menus", "components": [{"type": "Canvas", "sortingOrder": 5}], "children": [
    {"name": "Settings", "components": [{"type": "RectTransform", "sizeDelta": [600, 400]}, {"type": "Image"}],
     "children": [{"name": "Close", "components": [{"type": "RectTransform", "anchoredPosition": [250, 150], "sizeDelta": [60, 40]}, {"type": "Image"},
       {"type": "Button", "cancel": true, "onClick": [{"target": "Log", "method": "Counter.Say", "argument": "settings"},
                                                      {"target": "Menus/Settings", "method": "GameObject.SetActive", "argument": false}]}]}]},
    {"name": "PopUp", "components": [{"type": "RectTransform", "sizeDelta": [300, 150]}, {"type": "Image"}],
     "children": [{"name": "Ok", "components": [{"type": "RectTransform", "sizeDelta": [80, 40]}, {"type": "Image"},
       {"type": "Button", "cancel": true, "onClick": [{"target": "Log", "method": "Counter.Say", "argument": "popup"},
                                                      {"target": "Menus/PopUp", "method": "GameObject.SetActive", "argument": false}]}]}]},
    {"name": "Wait", "active": false, "components": [{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}, {"type": "Image"}]}
  ]}]})";

struct EscapeCloses : test::PresentationFixture {
  test::Counter* log = nullptr;
  void SetUp() override {
    MakeWorld();
    Load("Panels", kPanels);
    log = Get<test::Counter>("Log");
  }
  // The key is let go and a Frame run before returning, so the next call counts as a new press,
  // not as a key still held.
  void Escape() {
    input->PressKey("Escape");
    Frame();
    input->ReleaseKey("Escape");
    Frame();
  }
};

TEST_F(EscapeCloses, TopmostPanelFirstAndNothingOnceAllAreClosed) {
  // One press more than there are panels, to show that the fourth does nothing. Draw order
  // decides, not overlap: the settings' close button is centred at (890, 510), outside the
  // pop-up's x 490 to 790, and still waits its turn.
  for (int i = 0; i < 4; ++i) Escape();
  EXPECT_EQ(log->texts, (std::vector<std::string>{"popup", "settings", "chat"}))
      << "the pop-up over the settings, then the settings, then the chat on the canvas under them; then nothing";
  EXPECT_FALSE(world->Find("Menus/Settings"));
  EXPECT_TRUE(world->Find("Hud/Leave")) << "a button that is not a close button is never pressed";
}

TEST_F(EscapeCloses, NothingUnderAScreenWithoutACloseButtonOrWhenDisabled) {
  // Wait starts inactive and World::Find passes over inactive objects, so it is reached through
  // its parent's transform.
  GameObject& wait = world->Find("Menus")->transform().Find("Wait")->gameObject();
  wait.SetActive(true);
  Escape();
  EXPECT_TRUE(log->texts.empty()) << "the wait screen covers every close button, as it does for a finger";
  wait.SetActive(false);
  // The pop-up stays open with its button off. The settings' button is not under it, so Escape
  // goes on to that one.
  Get<Button>("Menus/PopUp/Ok")->interactable = false;
  Escape();
  EXPECT_EQ(log->texts, std::vector<std::string>{"settings"}) << "a disabled close button is passed over";
}

}  // namespace
}  // namespace zirh
