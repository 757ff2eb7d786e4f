// Dropdown: the chosen option, its caption, and the option list made while it is open.
#include "platform/widgets/dropdown.h"

#include <algorithm>

#include "platform/render/canvas.h"
#include "platform/scene/type_builder.h"
#include "platform/scene/world.h"
#include "platform/widgets/button.h"
#include "platform/widgets/event_system.h"
#include "platform/widgets/image.h"

namespace zirh {

// Keeps the chosen index and its caption in step, and builds the option list from new scene
// objects each time it opens. A click on the dropdown toggles the list; a click on an item goes
// through Choose to SetValue, which clamps, refreshes the caption and notifies. LateUpdate catches
// fields written directly, and list_ alone tells whether the list is open.
void Dropdown::Describe(TypeBuilder<Dropdown>& t) {
  t.Field("options", &Dropdown::options)
      .Field("value", &Dropdown::value)
      .Field("captionText", &Dropdown::captionText)
      .Field("itemHeight", &Dropdown::itemHeight)
      .Field("itemFontSize", &Dropdown::itemFontSize)
      .Field("listColor", &Dropdown::listColor)
      .Field("itemTextColor", &Dropdown::itemTextColor)
      .Field("onValueChanged", &Dropdown::onValueChanged)
      .Operation("SetValue", &Dropdown::SetValue)
      .Operation("Show", &Dropdown::Show)
      .Operation("Hide", &Dropdown::Hide)
      .Operation("RefreshShownValue", &Dropdown::RefreshShownValue);
}
ZIRH_REGISTER_COMPONENT(Dropdown, Selectable)

void Dropdown::OnCreate() {
  SetValueWithoutNotify(value);
}

void Dropdown::SetValue(int index) {
  int before = value;
  SetValueWithoutNotify(index);
  // Compares the clamped result: with three options and value 2, SetValue(9) ends at 2 again and
  // runs no event.
  if (value != before) onValueChanged.Invoke(*this, "onValueChanged", value);
}

void Dropdown::SetValueWithoutNotify(int index) {
  // Empty options need their own case, since std::clamp with an upper bound of -1 below its lower
  // bound of 0 is undefined.
  value = options.empty() ? 0 : std::clamp(index, 0, static_cast<int>(options.size()) - 1);
  RefreshShownValue();
}

void Dropdown::ClearOptions() {
  options.clear();
  value = 0;
  RefreshShownValue();
}

void Dropdown::AddOptions(const std::vector<std::string>& texts) {
  options.insert(options.end(), texts.begin(), texts.end());
  RefreshShownValue();
}

void Dropdown::RefreshShownValue() {
  shown_ = value;
  shownText_ = value >= 0 && value < static_cast<int>(options.size()) ? options[value] : std::string();
  if (Text* caption = captionText.get()) caption->text = shownText_;
}

void Dropdown::LateUpdate() {
  Selectable::LateUpdate();
  // Options or value written directly by code show up at the end of the frame.
  std::string current = value >= 0 && value < static_cast<int>(options.size()) ? options[value] : std::string();
  // Comparing the text too catches an option reworded in place while the index stays the same.
  if (value != shown_ || current != shownText_) RefreshShownValue();
}

void Dropdown::OnPointerClick(const PointerEventData&) {
  if (!IsInteractable()) return;
  if (isExpanded()) Hide();
  else Show();
}

void Dropdown::Show() {
  // A second list would overwrite list_ and leave the first with nothing to close it.
  if (isExpanded() || !IsInteractable()) return;
  Canvas* canvas = gameObject().GetComponentInParent<Canvas>();
  auto* own = GetComponent<RectTransform>();
  if (!canvas || !own) return;
  // The list hangs under the dropdown but belongs to the canvas root, drawn over everything else.
  const UiRect& at = own->rect();
  const UiRect& root = canvas->rootRect();
  GameObject& list = world().CreateObject(gameObject().name + " List", &canvas->transform());
  list.layer = canvas->gameObject().layer;
  auto& rt = list.AddComponent<RectTransform>();
  rt.anchorMin = rt.anchorMax = {0, 0};
  rt.pivot = {0, 1};
  // The pivot is the list's top-left corner, placed at the dropdown's rect origin measured from
  // the root's, so the list extends downward from there.
  rt.anchoredPosition = {at.x - root.x, at.y - root.y};
  rt.sizeDelta = {at.w, itemHeight * static_cast<float>(options.size())};
  list.AddComponent<Image>().color = listColor;
  for (size_t i = 0; i < options.size(); ++i) {
    GameObject& item = world().CreateObject("Item " + std::to_string(i), &list.transform());
    item.layer = list.layer;
    auto& irt = item.AddComponent<RectTransform>();
    irt.anchorMin = {0, 1};
    irt.anchorMax = {1, 1};
    irt.pivot = {0.5f, 1};
    // Items hang from the list's top edge: with itemHeight 36, item 2 starts 72 units below it.
    irt.anchoredPosition = {0, -itemHeight * static_cast<float>(i)};
    irt.sizeDelta = {0, itemHeight};
    auto& bg = item.AddComponent<Image>();
    bg.color = static_cast<int>(i) == value ? Color{0.82f, 0.86f, 0.93f, 1} : listColor;
    auto& button = item.AddComponent<Button>();
    int index = static_cast<int>(i);
    // The listener holds a Ref and checks it, so a click that comes after the dropdown is
    // destroyed does nothing.
    Ref<Dropdown> self(this);
    button.onClick.AddListener([self, index] {
      if (Dropdown* d = self.get()) d->Choose(index);
    });
    GameObject& label = world().CreateObject("Label", &item.transform());
    label.layer = list.layer;
    auto& lrt = label.AddComponent<RectTransform>();
    lrt.Stretch();
    lrt.sizeDelta = {-16, 0};
    auto& text = label.AddComponent<Text>();
    text.text = options[i];
    text.fontSize = itemFontSize;
    text.color = itemTextColor;
    text.alignment = TextAnchor::MiddleLeft;
    text.wrap = false;
  }
  list_ = Ref<GameObject>(&list);
}

void Dropdown::Hide() {
  GameObject* list = list_.get();
  // Destroy only marks the object until the end of the frame, so the reference is cleared here to
  // make isExpanded false at once.
  list_.Reset();
  if (list) world().Destroy(list);
}

void Dropdown::Choose(int index) {
  // Hiding first means onValueChanged listeners find the list already closed.
  Hide();
  SetValue(index);
}

void Dropdown::OnDeselect() {
  // Pressing one of the list's own items keeps it open until that item's click.
  auto* es = world().FindService<EventSystem>();
  GameObject* list = list_.get();
  if (es && list && es->selected() && es->selected()->transform().IsChildOf(list->transform())) return;
  Hide();
}

void Dropdown::OnDisable() {
  Selectable::OnDisable();
  // The list's parent is the canvas, not this object, so disabling the dropdown would not take the
  // list away by itself.
  Hide();
}

}  // namespace zirh
