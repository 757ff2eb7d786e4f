// Slider value, clamping and fill.
#include "platform/widgets/slider.h"

#include <algorithm>
#include <cmath>

#include "platform/scene/type_builder.h"

namespace zirh {

// Turns numbers and pointer positions into a value inside the range and shows it through the
// anchors of the fill and the handle. A press or drag goes through SetNormalizedValue to SetValue,
// the path that notifies. Creation and the late pass clamp and redraw without running the event.
void Slider::Describe(TypeBuilder<Slider>& t) {
  t.Field("minValue", &Slider::minValue)
      .Field("maxValue", &Slider::maxValue)
      .Field("value", &Slider::value)
      .Field("wholeNumbers", &Slider::wholeNumbers)
      .Field("fillRect", &Slider::fillRect)
      .Field("handleRect", &Slider::handleRect)
      .Field("onValueChanged", &Slider::onValueChanged)
      .Operation("SetValue", &Slider::SetValue);
}
ZIRH_REGISTER_COMPONENT(Slider, Selectable)

float Slider::Clamp(float v) const {
  // Ends given in reverse are put in order first, as std::clamp needs the low end below or equal
  // to the high one.
  float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
  v = std::clamp(v, lo, hi);
  return wholeNumbers ? std::round(v) : v;
}

void Slider::SetValue(float v) {
  float before = value;
  SetValueWithoutNotify(v);
  // Compared after clamping, so dragging on past an end does not run the event again.
  if (value != before) onValueChanged.Invoke(*this, "onValueChanged", value);
}

void Slider::SetValueWithoutNotify(float v) {
  value = Clamp(v);
  UpdateVisuals();
}

float Slider::normalizedValue() const {
  if (maxValue == minValue) return 0;
  // Reversed ends work too: from 10 to 0, a value of 4 gives (4 - 10) / (0 - 10) = 0.6.
  return std::clamp((Clamp(value) - minValue) / (maxValue - minValue), 0.0f, 1.0f);
}

void Slider::OnCreate() {
  value = Clamp(value);
  UpdateVisuals();
}

void Slider::LateUpdate() {
  Selectable::LateUpdate();
  // Code may write value, minValue or maxValue directly (health bars do); keep them in step.
  value = Clamp(value);
  UpdateVisuals();
}

void Slider::Prefetch(FrameHook) const {
  __builtin_prefetch(&transition);
  __builtin_prefetch(&value);
  __builtin_prefetch(&shownValue_);
}

void Slider::UpdateVisuals() {
  const float t = normalizedValue();
  // The initial shownValue_ of -1 lies outside 0 to 1, so the first call gets through. A newly
  // assigned fill or handle does too, even at an unchanged value.
  if (t == shownValue_ && fillRect.SameAs(shownFill_) && handleRect.SameAs(shownHandle_)) return;
  shownValue_ = t;
  shownFill_ = fillRect;
  shownHandle_ = handleRect;
  if (RectTransform* fill = fillRect.get()) {
    fill->anchorMin = {0, fill->anchorMin.y};
    fill->anchorMax = {t, fill->anchorMax.y};
  }
  if (RectTransform* handle = handleRect.get()) {
    handle->anchorMin = {t, handle->anchorMin.y};
    handle->anchorMax = {t, handle->anchorMax.y};
  }
}

void Slider::OnPointerDown(const PointerEventData& e) {
  Selectable::OnPointerDown(e);
  OnDrag(e);
}

void Slider::OnDrag(const PointerEventData& e) {
  auto* rt = GetComponent<RectTransform>();
  if (!rt || rt->rect().w <= 0) return;
  // With the rectangle at x 100 and 200 wide, a pointer at 150 gives 0.25; beyond either side it
  // stays at that end.
  SetNormalizedValue(std::clamp((e.canvasPosition.x - rt->rect().x) / rt->rect().w, 0.0f, 1.0f));
}

}  // namespace zirh
