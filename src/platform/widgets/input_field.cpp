// InputField editing by letters, focus, and what its text component shows.
#include "platform/widgets/input_field.h"

#include <cmath>

#include "platform/input/input.h"
#include "platform/render/utf8.h"
#include "platform/scene/type_builder.h"
#include "platform/scene/world.h"
#include "platform/widgets/event_system.h"

namespace zirh {

// Keeps one line of UTF-8 text with a caret counted in letters, turned into byte offsets at the
// moment of an edit. Focus is granted by EventSystem, which calls OnSelect and OnDeselect; while
// focused, Update turns the frame's input into edits that report through Changed. LateUpdate then
// hands the text, or its stars, and the caret to the text component and switches the placeholder.
void InputField::Describe(TypeBuilder<InputField>& t) {
  t.Field("text", &InputField::text)
      .Field("characterLimit", &InputField::characterLimit)
      .Field("contentType", &InputField::contentType)
      .Field("readOnly", &InputField::readOnly)
      .Field("textComponent", &InputField::textComponent)
      .Field("placeholder", &InputField::placeholder)
      .Field("onValueChanged", &InputField::onValueChanged)
      .Field("onEndEdit", &InputField::onEndEdit)
      .Field("onSubmit", &InputField::onSubmit)
      .Operation("SetText", &InputField::SetText)
      .Operation("ActivateInputField", &InputField::ActivateInputField)
      .Operation("DeactivateInputField", &InputField::DeactivateInputField);
}
ZIRH_REGISTER_COMPONENT(InputField, Selectable)

void InputField::OnCreate() {
  // What the user types is shown as typed, never read as tags.
  if (Text* t = textComponent.get()) t->richText = false;
  // Data writes the field directly, not through SetText, so it is cleaned here before the caret is
  // counted in it.
  text = utf8::Sanitise(text);
  MoveCaretToEnd();
}

void InputField::SetText(std::string value) {
  std::string before = text;
  SetTextWithoutNotify(std::move(value));
  // Compared after cleaning and cutting: with a limit of 3 and "abc" held, setting "abcd" raises
  // no event.
  if (text != before) onValueChanged.Invoke(*this, "onValueChanged", text);
}

void InputField::SetTextWithoutNotify(std::string value) {
  text = utf8::Sanitise(value);
  // The limit counts letters but resize takes bytes. With a limit of 2, "şab" is cut at byte 3,
  // since "ş" takes two bytes, and leaves "şa".
  if (characterLimit > 0 && utf8::Length(text) > static_cast<size_t>(characterLimit))
    text.resize(utf8::Offset(text, static_cast<size_t>(characterLimit)));
  caret_ = std::min(caret_, utf8::Length(text));
}

void InputField::ActivateInputField() {
  if (!IsInteractable()) return;
  // focused_ is not set here: SetSelected first deselects the old widget, then calls OnSelect on
  // this one.
  EventSystem::Of(world()).SetSelected(this);
}

void InputField::DeactivateInputField() {
  auto* es = world().FindService<EventSystem>();
  // The check keeps an unfocused field from taking the focus away from another widget.
  if (es && es->selected() == this) es->SetSelected(nullptr);
}

void InputField::OnSelect() {
  focused_ = true;
  focusTime_ = world().clock().time();
  MoveCaretToEnd();
}

void InputField::OnDeselect() {
  if (!focused_) return;
  // Cleared before the event, so a handler that causes another deselect does not raise onEndEdit
  // twice.
  focused_ = false;
  onEndEdit.Invoke(*this, "onEndEdit", text);
}

void InputField::OnPointerClick(const PointerEventData&) { ActivateInputField(); }

void InputField::Changed(std::string before) {
  focusTime_ = world().clock().time();  // the caret shows while typing
  if (text != before) onValueChanged.Invoke(*this, "onValueChanged", text);
}

void InputField::Insert(std::string_view typed) {
  if (readOnly) return;
  std::string clean;
  for (char c : utf8::Sanitise(typed))
    if (c != '\n' && c != '\r') clean += c;  // one line
  if (characterLimit > 0) {
    // A limit of 5 with 3 letters held leaves room for 2. The min stops the unsigned subtraction
    // from wrapping when the text is already over the limit.
    size_t room = static_cast<size_t>(characterLimit) - std::min(utf8::Length(text), static_cast<size_t>(characterLimit));
    clean.resize(utf8::Offset(clean, room));
  }
  if (clean.empty()) return;
  std::string before = text;
  size_t at = utf8::Offset(text, caret_);
  text.insert(at, clean);
  caret_ += utf8::Length(clean);
  Changed(std::move(before));
}

void InputField::Backspace() {
  if (readOnly || caret_ == 0) return;
  std::string before = text;
  // Takes out the whole letter before the caret, however many bytes it has: in "aş" with the caret
  // at 2, bytes 1 to 3 go.
  size_t from = utf8::Offset(text, caret_ - 1), to = utf8::Offset(text, caret_);
  text.erase(from, to - from);
  --caret_;
  Changed(std::move(before));
}

void InputField::DeleteForward() {
  if (readOnly || caret_ >= utf8::Length(text)) return;
  std::string before = text;
  size_t from = utf8::Offset(text, caret_), to = utf8::Offset(text, caret_ + 1);
  text.erase(from, to - from);
  Changed(std::move(before));
}

void InputField::MoveCaret(int letters) {
  // Signed, so a step left from 0 gives -1 and is clamped to 0 instead of wrapping.
  long c = static_cast<long>(caret_) + letters;
  long n = static_cast<long>(utf8::Length(text));
  caret_ = static_cast<size_t>(c < 0 ? 0 : c > n ? n : c);
  focusTime_ = world().clock().time();
}

void InputField::MoveCaretToEnd() { caret_ = utf8::Length(text); }

void InputField::Submit() { onSubmit.Invoke(*this, "onSubmit", text); }

std::string InputField::DisplayText() const {
  if (contentType != InputContentType::Password) return text;
  // One star per letter, not per byte, so the caret's letter count fits the stars as well.
  return std::string(utf8::Length(text), '*');
}

void InputField::Update() {
  if (!focused_) return;
  const Input* in = world().FindService<Input>();
  if (!in) return;
  // Typed text goes in before the keys are read, so letters arriving in the same frame as Return
  // are part of what is submitted.
  if (!in->inputString().empty()) Insert(in->inputString());
  if (in->GetKeyRepeat("Backspace")) Backspace();
  if (in->GetKeyRepeat("Delete")) DeleteForward();
  if (in->GetKeyRepeat("LeftArrow")) MoveCaret(-1);
  if (in->GetKeyRepeat("RightArrow")) MoveCaret(1);
  if (in->GetKeyDown("Home")) MoveCaretToStart();
  if (in->GetKeyDown("End")) MoveCaretToEnd();
  if (in->GetKeyDown("Return")) Submit();
  if (in->GetKeyDown("Escape")) DeactivateInputField();
}

void InputField::LateUpdate() {
  Selectable::LateUpdate();
  std::string shown = DisplayText();
  if (Text* t = textComponent.get()) {
    // The caret blinks twice a second while focused.
    bool caretOn = focused_ && std::fmod(world().clock().time() - focusTime_, 1.0) < 0.5;
    // The byte offset is taken in the shown string, so this must come before that string is moved
    // away; -1 stands for no caret.
    t->caret = caretOn ? static_cast<int>(utf8::Offset(shown, caret_)) : -1;
    t->text = std::move(shown);
  }
  if (Graphic* p = placeholder.get(); p && p->enabled() != text.empty()) p->SetEnabled(text.empty());
}

}  // namespace zirh
