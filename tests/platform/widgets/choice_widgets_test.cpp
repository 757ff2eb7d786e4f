// Slider, toggle and dropdown: values kept in range, change events only on change, and pointer use.
#include "platform/widgets/dropdown.h"
#include "platform/widgets/slider.h"
#include "platform/widgets/toggle.h"
#include "tests/platform/widgets/widget_fixture.h"

namespace zirh {
namespace {

using test::Screen;

// Slider at the centre 400 wide (x 440..840), toggle above it, dropdown below it.
constexpr const char* kWidgets = R"({"objects": [
  {"name": "Log", "components": [{"type": "Counter"}]},
  {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
    {"name": "Volume", "components": [{"type": "RectTransform", "sizeDelta": [400, 20]}, {"type": "Image"},
      {"type": "Slider", "minValue": 0, "maxValue": 10, "value": 4, "fillRect": "Canvas/Volume/Fill",
       "onValueChanged": [{"target": "Log", "method": "Counter.Value"}]}],
     "children": [{"name": "Fill", "components": [{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}]}]},
    {"name": "Sound", "components": [{"type": "RectTransform", "anchoredPosition": [0, 100], "sizeDelta": [40, 40]}, {"type": "Image"},
      {"type": "Toggle", "isOn": true, "graphic": "Canvas/Sound/Check"}],
     "children": [{"name": "Check", "components": [{"type": "Image", "raycastTarget": false}]}]},
    {"name": "Map", "components": [{"type": "RectTransform", "anchoredPosition": [0, -100], "sizeDelta": [300, 40]}, {"type": "Image"},
      {"type": "Dropdown", "options": ["War", "BigWar", "Defend"], "value": 0, "itemHeight": 30, "captionText": "Canvas/Map/Caption"}],
     "children": [{"name": "Caption", "components": [{"type": "Text"}]}]}
  ]}]})";

struct ChoiceWidgets : test::PresentationFixture {
  Slider* slider = nullptr;
  Toggle* toggle = nullptr;
  Dropdown* dropdown = nullptr;
  test::Counter* log = nullptr;
  // The world must exist before the scene is loaded, and the scene before its components are
  // looked up. The pointers belong to the world's objects and are not to be freed here.
  void SetUp() override {
    MakeWorld();
    Load("Widgets", kWidgets);
    slider = Get<Slider>("Canvas/Volume");
    toggle = Get<Toggle>("Canvas/Sound");
    dropdown = Get<Dropdown>("Canvas/Map");
    log = Get<test::Counter>("Log");
  }
};

TEST_F(ChoiceWidgets, SliderClampsAndReportsOnlyChanges) {
  struct Case {
    float set, value;
  } cases[] = {{7.5f, 7.5f}, {12, 10}, {-3, 0}, {0, 0}, {10, 10}};
  // Built by the rule under test. From the starting 4, the five calls give 7.5, 10, 0, 0 and 10.
  // The second 0 repeats the value before it, so only four changes are expected.
  std::vector<float> expected;
  float last = slider->value;
  for (auto& c : cases) {
    slider->SetValue(c.set);
    EXPECT_EQ(slider->value, c.value) << c.set;
    if (c.value != last) expected.push_back(c.value);
    last = c.value;
  }
  EXPECT_EQ(log->values, expected) << "the bound operation gets the new value, once per change";
  slider->wholeNumbers = true;
  // Rounded to the nearest whole number, not cut off: 3.6 gives 4.
  slider->SetValue(3.6f);
  EXPECT_EQ(slider->value, 4);
  // A health bar writes the fields directly; the value is kept in range by the end of the frame.
  slider->maxValue = 5;
  slider->value = 9;
  Frame();
  EXPECT_EQ(slider->value, 5);
  EXPECT_FLOAT_EQ(slider->normalizedValue(), 1);
  slider->value = 2.5f;
  // Must be turned off before the frame runs, or 2.5 would be rounded. With the maximum at 5 it
  // fills half.
  slider->wholeNumbers = false;
  Frame();
  EXPECT_FLOAT_EQ(Get<RectTransform>("Canvas/Volume/Fill")->anchorMax.x, 0.5f) << "the fill reaches the value";
  // An unchanged value leaves the fill alone; what changes the fill's place still shows.
  slider->maxValue = 10;
  Frame();
  EXPECT_FLOAT_EQ(Get<RectTransform>("Canvas/Volume/Fill")->anchorMax.x, 0.25f) << "a new range moves the fill";
  auto* other = Get<RectTransform>("Canvas/Sound");
  // Set to the full width first, so that 0.25 can only come from the slider writing to its new
  // fill.
  other->anchorMax = {1, 1};
  slider->fillRect = Ref<RectTransform>(other);
  Frame();
  EXPECT_FLOAT_EQ(other->anchorMax.x, 0.25f) << "a fill put in its place shows the same value";
}

TEST_F(ChoiceWidgets, SliderFollowsThePointer) {
  // The slider spans x 440 to 840, so 540 is a quarter of the way: 0.25 of the range 0 to 10 is
  // 2.5.
  input->PressMouse(0, Screen(540, 360));
  Frame();
  EXPECT_FLOAT_EQ(slider->value, 2.5f);
  // At y 400 the pointer is off the slider, which is only 20 high around 360. A drag that has
  // begun goes on following x: (740 - 440) / 400 gives 7.5.
  input->MoveMouse(Screen(740, 400));
  Frame();
  EXPECT_FLOAT_EQ(slider->value, 7.5f);
  input->MoveMouse(Screen(2000, 360));
  Frame();
  EXPECT_FLOAT_EQ(slider->value, 10);
  input->ReleaseMouse(0, Screen(2000, 360));
  Frame();
  slider->interactable = false;
  // The left end would set the value to 0 if the slider still reacted, so staying at 10 shows that
  // the press was ignored.
  input->PressMouse(0, Screen(440, 360));
  Frame();
  EXPECT_FLOAT_EQ(slider->value, 10) << "a non-interactable slider does not move";
}

TEST_F(ChoiceWidgets, ToggleFlipsOnClickAndShowsItsCheck) {
  std::vector<bool> seen;
  toggle->onValueChanged.AddListener([&](bool on) { seen.push_back(on); });
  auto* check = Get<Graphic>("Canvas/Sound/Check");
  EXPECT_TRUE(check->enabled());
  // The toggle sits 100 above the centre of the screen, at y 460.
  Click(Screen(640, 460));
  EXPECT_FALSE(toggle->isOn);
  EXPECT_FALSE(check->enabled());
  Click(Screen(640, 460));
  // The second click has already turned it on, so this call changes nothing and sends no event.
  // The next one does change the state, but silently. Only the two clicks are seen.
  toggle->SetIsOn(true);
  toggle->SetIsOnWithoutNotify(false);
  EXPECT_EQ(seen, (std::vector<bool>{false, true}));
}

TEST_F(ChoiceWidgets, DropdownOpensChoosesAndCloses) {
  std::vector<int> seen;
  dropdown->onValueChanged.AddListener([&](int v) { seen.push_back(v); });
  auto* caption = Get<Text>("Canvas/Map/Caption");
  // The caption shows the chosen option as soon as the scene is loaded, before any frame has run.
  EXPECT_EQ(caption->text, "War");
  Frame();
  Click(Screen(640, 260));
  ASSERT_TRUE(dropdown->isExpanded());
  // The list hangs below the box (y 240 down), 30 a row: "Defend" is the third.
  Click(Screen(640, 240 - 30 * 2 - 15));
  EXPECT_FALSE(dropdown->isExpanded());
  EXPECT_EQ(dropdown->value, 2);
  EXPECT_EQ(caption->text, "Defend");
  EXPECT_EQ(seen, std::vector<int>{2});
  Frame();
  Click(Screen(640, 260));
  ASSERT_TRUE(dropdown->isExpanded());
  Click(Screen(20, 700));
  EXPECT_FALSE(dropdown->isExpanded()) << "a click elsewhere closes the list";
  // 9 is brought down to the last option, 2, which is already chosen, so no event follows. -1 is
  // brought up to 0, which is a change and is reported.
  dropdown->SetValue(9);
  EXPECT_EQ(dropdown->value, 2) << "kept within the options";
  dropdown->SetValue(-1);
  EXPECT_EQ(dropdown->value, 0);
  EXPECT_EQ(caption->text, "War");
  // Replacing the options reports nothing by itself: the list of events at the end gains only the
  // 1 from the SetValue that follows.
  dropdown->ClearOptions();
  dropdown->AddOptions({"Boss", "Bushes"});
  dropdown->SetValue(1);
  EXPECT_EQ(caption->text, "Bushes");
  EXPECT_EQ(seen, (std::vector<int>{2, 0, 1}));
}

}  // namespace
}  // namespace zirh
