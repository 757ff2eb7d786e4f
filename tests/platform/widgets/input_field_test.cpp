// Input fields: typing and editing Turkish letters by letters, limits, password stars, focus and submit.
#include "platform/widgets/input_field.h"

#include "platform/render/utf8.h"
#include "tests/platform/widgets/widget_fixture.h"

namespace zirh {
namespace {

using test::Screen;

// Types into one input field through simulated keys and checks the stored text, the text shown on
// screen and the events raised. Typed input reaches the field only while it has focus, which a
// click or ActivateInputField gives. Type and Key each run a Frame so that the field has handled
// the input before a test looks. The three lists collect what the listeners receive, in order, and
// are not cleared within a test.
struct InputFieldTest : test::PresentationFixture {
  InputField* field = nullptr;
  Text* shown = nullptr;
  std::vector<std::string> changes, submits, ends;
  void SetUp() override {
    MakeWorld();
    Load("Form", R"({"objects": [{"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
      {"name": "Name", "components": [{"type": "RectTransform", "sizeDelta": [400, 40]}, {"type": "Image"},
        {"type": "InputField", "textComponent": "Canvas/Name/Text", "placeholder": "Canvas/Name/Hint"}],
       "children": [{"name": "Text", "components": [{"type": "Text"}]}, {"name": "Hint", "components": [{"type": "Text", "text": "Adın"}]}]}]}]})");
    field = Get<InputField>("Canvas/Name");
    shown = Get<Text>("Canvas/Name/Text");
    field->onValueChanged.AddListener([this](std::string s) { changes.push_back(s); });
    field->onSubmit.AddListener([this](std::string s) { submits.push_back(s); });
    field->onEndEdit.AddListener([this](std::string s) { ends.push_back(s); });
  }
  void Type(const std::string& s) {
    input->TypeText(s);
    Frame();
  }
  // The release gets no Frame of its own. Two equal keys in a row still count as two presses, as
  // the LeftArrow pair below shows.
  void Key(const char* k) {
    input->PressKey(k);
    Frame();
    input->ReleaseKey(k);
  }
};

TEST_F(InputFieldTest, TypesAndEditsTurkishLettersWhole) {
  Type("ğ");
  EXPECT_EQ(field->text, "") << "not focused yet";
  Click(Screen(640, 360));
  ASSERT_TRUE(field->isFocused());
  Type("Çağrı ");
  Type("Işık");
  EXPECT_EQ(field->text, "Çağrı Işık");
  // The caret counts letters, not bytes: this text is 10 letters but 15 bytes in UTF-8.
  EXPECT_EQ(field->caretPosition(), 10u);
  Key("Backspace");
  EXPECT_EQ(field->text, "Çağrı Işı") << "one letter, both of its bytes";
  // Two steps left take the caret from 9 to 7, so Backspace removes the seventh letter, the I.
  Key("LeftArrow");
  Key("LeftArrow");
  Key("Backspace");
  EXPECT_EQ(field->text, "Çağrı şı");
  Type("Ü");
  EXPECT_EQ(field->text, "Çağrı Üşı");
  Key("Home");
  Key("Delete");
  EXPECT_EQ(field->text, "ağrı Üşı");
  Key("End");
  Type("\nx");
  EXPECT_EQ(field->text, "ağrı Üşıx") << "one line: a typed line break is dropped";
  EXPECT_EQ(changes.back(), "ağrı Üşıx");
  EXPECT_EQ(shown->text, "ağrı Üşıx");
  EXPECT_FALSE(shown->richText) << "typed tags are shown, not obeyed";
}

TEST_F(InputFieldTest, LimitCountsLettersAndPasswordsShowStars) {
  field->characterLimit = 4;
  field->ActivateInputField();
  Type("şğüö");
  Type("ç");
  EXPECT_EQ(field->text, "şğüö");
  EXPECT_EQ(utf8::Length(field->text), 4u);
  field->SetText("İstanbul");
  EXPECT_EQ(field->text, "İsta") << "code cuts to the limit too, at a letter";
  field->contentType = InputContentType::Password;
  // The stars and the hint are brought up to date in a Frame, so each change is followed by one
  // before the look.
  Frame();
  EXPECT_EQ(shown->text, "****");
  EXPECT_FALSE(Get<Text>("Canvas/Name/Hint")->enabled()) << "the hint hides while there is text";
  field->SetText("");
  Frame();
  EXPECT_TRUE(Get<Text>("Canvas/Name/Hint")->enabled());
}

TEST_F(InputFieldTest, ReturnSubmitsAndLeavingEndsTheEdit) {
  Click(Screen(640, 360));
  Type("Selam");
  Key("Return");
  EXPECT_EQ(submits, std::vector<std::string>{"Selam"});
  EXPECT_TRUE(field->isFocused());
  Click(Screen(10, 10));
  EXPECT_FALSE(field->isFocused()) << "a click elsewhere takes the focus away";
  // A single entry also shows that Return, which kept the focus, did not end the edit.
  EXPECT_EQ(ends, std::vector<std::string>{"Selam"});
  Type("x");
  EXPECT_EQ(field->text, "Selam");
}

TEST_F(InputFieldTest, BrokenUtf8NeverReachesTheText) {
  field->ActivateInputField();
  // 0xC5 opens a two-byte letter but b cannot complete it, and 0xFF never occurs in UTF-8. Both
  // are dropped and the b is kept. The literal is split because "\xC5b" would be read as one
  // longer hex escape.
  Type(std::string("a\xC5") + "b\xFF" + "ş");
  EXPECT_EQ(field->text, "abş");
}

}  // namespace
}  // namespace zirh
