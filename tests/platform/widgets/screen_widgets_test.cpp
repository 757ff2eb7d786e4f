// Widgets as a player or a script finds them on screen: by a field that references them, a bound
// call, the object's name or the visible text, in that order; and why one cannot be clicked.
#include "platform/widgets/screen_widgets.h"

#include <nlohmann/json.hpp>

#include "platform/scene/type_builder.h"
#include "platform/widgets/call_target.h"
#include "platform/widgets/input_field.h"
#include "platform/widgets/toggle.h"
#include "tests/platform/widgets/widget_fixture.h"

namespace zirh {
namespace test {

// A form that knows its widgets by field, as the game's screens do.
class LoginForm : public Component {
  ZIRH_COMPONENT(LoginForm)
 public:
  Ref<InputField> emailLoginField;
  Ref<Toggle> rememberToggle;
};
void LoginForm::Describe(TypeBuilder<LoginForm>& t) {
  t.Field("emailLoginField", &LoginForm::emailLoginField).Field("rememberToggle", &LoginForm::rememberToggle);
}
ZIRH_REGISTER_COMPONENT(LoginForm, Component)

// A panel that buttons open by pointing at it; it goes by its menu name.
class NamedPanel : public Component, public CallTarget {
  ZIRH_COMPONENT(NamedPanel)
 public:
  std::string menuName;
  void OpenMenu() {}
  std::string CallTargetName() const override { return menuName; }
};
void NamedPanel::Describe(TypeBuilder<NamedPanel>& t) {
  t.Field("menuName", &NamedPanel::menuName).Operation("OpenMenu", &NamedPanel::OpenMenu);
}
ZIRH_REGISTER_COMPONENT(NamedPanel, Component)

}  // namespace test

namespace {

// Three columns of widgets; Over (an image) lies on Under, Away is off the screen.
constexpr const char* kScreen = R"({"objects": [
  {"name": "Log", "components": [{"type": "Counter"}]},
  {"name": "PlayPanel", "components": [{"type": "NamedPanel", "menuName": "PlayMenu"}]},
  {"name": "Form", "components": [{"type": "LoginForm", "emailLoginField": "Canvas/EmailInput", "rememberToggle": "Canvas/Remember"}]},
  {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
    {"name": "EmailInput", "components": [{"type": "RectTransform", "anchoredPosition": [-400, 200], "sizeDelta": [300, 50]},
      {"type": "Image"}, {"type": "InputField", "textComponent": "Canvas/EmailInput/Text", "placeholder": "Canvas/EmailInput/Hint"}],
     "children": [{"name": "Text", "components": [{"type": "Text"}]}, {"name": "Hint", "components": [{"type": "Text", "text": "E-posta"}]}]},
    {"name": "Remember", "components": [{"type": "RectTransform", "anchoredPosition": [-400, 100], "sizeDelta": [200, 50]},
      {"type": "Image"}, {"type": "Toggle"}],
     "children": [{"name": "Label", "components": [{"type": "Text", "text": "Beni hatırla"}]}]},
    {"name": "emailLoginField", "components": [{"type": "RectTransform", "anchoredPosition": [-400, 0], "sizeDelta": [200, 50]},
      {"type": "Image"}, {"type": "Button"}]},
    {"name": "Login", "components": [{"type": "RectTransform", "anchoredPosition": [0, 200], "sizeDelta": [200, 50]},
      {"type": "Image"}, {"type": "Button", "onClick": [{"target": "Log", "method": "Counter.Click"}]}],
     "children": [{"name": "Label", "components": [{"type": "Text", "text": "<color=#4cd137>Giriş</color>"}]}]},
    {"name": "Click", "components": [{"type": "RectTransform", "anchoredPosition": [0, 100], "sizeDelta": [200, 50]},
      {"type": "Image"}, {"type": "Button", "onClick": [{"target": "Log", "method": "Counter.Add", "argument": 1}]}]},
    {"name": "Plus10", "components": [{"type": "RectTransform", "anchoredPosition": [0, 0], "sizeDelta": [200, 50]},
      {"type": "Image"}, {"type": "Button", "onClick": [{"target": "Log", "method": "Counter.Add", "argument": 10}]}]},
    {"name": "PlayButton", "components": [{"type": "RectTransform", "anchoredPosition": [400, 200], "sizeDelta": [200, 50]},
      {"type": "Image"}, {"type": "Button", "onClick": [{"target": "PlayPanel", "method": "NamedPanel.OpenMenu"}]}]},
    {"name": "Hidden", "active": false, "components": [{"type": "RectTransform", "anchoredPosition": [400, 100], "sizeDelta": [200, 50]},
      {"type": "Image"}, {"type": "Button"}]},
    {"name": "Locked", "components": [{"type": "RectTransform", "anchoredPosition": [400, 0], "sizeDelta": [200, 50]},
      {"type": "Image"}, {"type": "Button", "interactable": false}]},
    {"name": "Under", "components": [{"type": "RectTransform", "anchoredPosition": [400, -100], "sizeDelta": [200, 50]},
      {"type": "Image"}, {"type": "Button"}]},
    {"name": "Over", "components": [{"type": "RectTransform", "anchoredPosition": [400, -100], "sizeDelta": [300, 80]}, {"type": "Image"}]},
    {"name": "Away", "components": [{"type": "RectTransform", "anchoredPosition": [2000, 0], "sizeDelta": [200, 50]},
      {"type": "Image"}, {"type": "Button"}]}
  ]}]})";

struct ScreenWidgetsTest : test::PresentationFixture {
  void SetUp() override {
    MakeWorld();
    Load("Screen", kScreen);
    Frame();
  }
};

TEST_F(ScreenWidgetsTest, NamesFindTheFirstReachableWidgetRuleByRule) {
  struct Case {
    const char* name;
    const char* widget;
  } cases[] = {
      {"emailLoginField", "EmailInput"},  // a field beats an object of that name
      {"rememberToggle", "Remember"},
      {"Click", "Login"},                 // a bound call beats an object of that name
      {"Counter.Click", "Login"},
      {"Add", "Click"},                   // the first on screen of two that call Add
      {"Add(10)", "Plus10"},
      {"Counter.Add(10)", "Plus10"},
      {"OpenMenu(PlayMenu)", "PlayButton"},  // a call without argument shows its panel's name
      {"OpenMenu", "PlayButton"},
      {"Plus10", "Plus10"},
      {"Beni hatırla", "Remember"},        // the label's text
      {"E-posta", "EmailInput"},           // an empty field shows its placeholder
      {"Giriş", "Login"},                  // with or without the colour tags
      {"<color=#4cd137>Giriş</color>", "Login"},
  };
  ScreenWidgets widgets(*world);
  for (auto& c : cases) {
    std::string error;
    std::optional<ScreenWidget> w = widgets.Find(c.name, error);
    ASSERT_TRUE(w) << c.name << ": " << error;
    EXPECT_EQ(w->name, c.widget) << c.name;
    EXPECT_EQ(EventSystem::Of(*world).WidgetAt(w->centre), w->widget) << c.name << ": a click at its centre reaches it";
  }
}

TEST_F(ScreenWidgetsTest, WidgetsAClickCannotReachSayWhy) {
  struct Case {
    const char* name;
    const char* error;
  } cases[] = {
      {"Hidden", "widget 'Hidden' (object 'Canvas/Hidden') cannot be clicked now: it is hidden"},
      {"Locked", "cannot be clicked now: it is not interactable"},
      {"Under", "cannot be clicked now: it is covered by 'Canvas/Over'"},
      {"Away", "cannot be clicked now: it lies off the screen"},
      {"Nowhere", "no widget 'Nowhere' on screen; a click reaches: EmailInput, Remember, emailLoginField, Login, Click, "
                  "Plus10, PlayButton"},
  };
  ScreenWidgets widgets(*world);
  for (auto& c : cases) {
    std::string error;
    EXPECT_FALSE(widgets.Find(c.name, error)) << c.name;
    EXPECT_NE(error.find(c.error), std::string::npos) << c.name << ": " << error;
  }
  // Shown again, the hidden one is found.
  world->Find("Canvas")->transform().Find("Hidden")->gameObject().SetActive(true);
  std::string error;
  EXPECT_TRUE(ScreenWidgets(*world).Find("Hidden", error)) << error;
}

TEST_F(ScreenWidgetsTest, TraceListsReachableWidgetsWithTextCallAndField) {
  nlohmann::json listed = ScreenWidgets(*world).Describe();
  ASSERT_EQ(listed.size(), 7u) << listed.dump();
  EXPECT_EQ(listed[0], (nlohmann::json{{"name", "EmailInput"}, {"text", "E-posta"}, {"call", ""}, {"field", "emailLoginField"}}));
  EXPECT_EQ(listed[3], (nlohmann::json{{"name", "Login"}, {"text", "<color=#4cd137>Giriş</color>"}, {"call", "Click"}, {"field", ""}}));
  EXPECT_EQ(listed[5]["call"], "Add(10)");
  EXPECT_EQ(listed[6]["call"], "OpenMenu(PlayMenu)");
  // Typed text is what the field shows from then on.
  Get<InputField>("Canvas/EmailInput")->SetText("oyuncu@zirh.tr");
  EXPECT_EQ(ScreenWidgets(*world).Describe()[0]["text"], "oyuncu@zirh.tr");
}

}  // namespace
}  // namespace zirh
