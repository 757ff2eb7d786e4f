// InputField: single-line text typed by the user (Turkish letters included), edited by letters,
// with a caret, a character limit, a password mode and submit on Return.
#pragma once

#include <string>

#include "platform/scene/type_info.h"
#include "platform/widgets/selectable.h"
#include "platform/widgets/text.h"

namespace zirh {

enum class InputContentType { Standard, Password };
template <> struct EnumNames<InputContentType> {
  static constexpr bool defined = true;
  static constexpr const char* names[] = {"Standard", "Password"};
};

class InputField : public Selectable {
  ZIRH_COMPONENT(InputField)
 public:
  std::string text;
  // Most letters the text may hold; 0 for no limit.
  int characterLimit = 0;
  InputContentType contentType = InputContentType::Standard;
  bool readOnly = false;
  // Shows the text (or stars for a password).
  Ref<Text> textComponent;
  // Shown while the text is empty.
  Ref<Graphic> placeholder;
  WidgetEvent<std::string> onValueChanged;
  // Focus left the field.
  WidgetEvent<std::string> onEndEdit;
  // Return was pressed in the field.
  WidgetEvent<std::string> onSubmit;

  void SetText(std::string value);
  void SetTextWithoutNotify(std::string value);
  bool isFocused() const { return focused_; }
  // Takes the keyboard focus (and typed text), as a click on it does.
  void ActivateInputField();
  void DeactivateInputField();

  // Editing at the caret, by letters; each runs onValueChanged when the text changes.
  void Insert(std::string_view typed);
  void Backspace();
  void DeleteForward();
  void MoveCaret(int letters);
  void MoveCaretToStart() { caret_ = 0; }
  void MoveCaretToEnd();
  void Submit();
  // The caret's place in letters from the start.
  size_t caretPosition() const { return caret_; }
  // What the text component shows.
  std::string DisplayText() const;

  void OnPointerClick(const PointerEventData& e) override;
  void OnSelect() override;
  void OnDeselect() override;

 protected:
  void OnCreate() override;
  void Update() override;
  void LateUpdate() override;

 private:
  void Changed(std::string before);
  bool focused_ = false;
  size_t caret_ = 0;
  double focusTime_ = 0;
};

}  // namespace zirh
