// Slider: a value between a minimum and a maximum, shown by a fill and set by dragging.
#pragma once

#include "platform/render/rect_transform.h"
#include "platform/scene/type_info.h"
#include "platform/widgets/selectable.h"

namespace zirh {

class Slider : public Selectable {
  ZIRH_COMPONENT(Slider)
 public:
  float minValue = 0;
  float maxValue = 1;
  // Kept between minValue and maxValue (set directly, it is clamped at the end of the frame).
  float value = 0;
  bool wholeNumbers = false;
  // Stretched from the left to the value's place.
  Ref<RectTransform> fillRect;
  // Moved to the value's place.
  Ref<RectTransform> handleRect;

 private:
  // What the fill and the handle were last set to show, so that an unchanged value (a health bar
  // between hits) leaves them untouched. Next to the value: the late pass reads them together.
  float shownValue_ = -1;
  Ref<RectTransform> shownFill_, shownHandle_;

 public:
  WidgetEvent<float> onValueChanged;

  // Clamps (and rounds with wholeNumbers); runs onValueChanged when the value changes.
  void SetValue(float v);
  void SetValueWithoutNotify(float v);
  // 0 at minValue, 1 at maxValue.
  float normalizedValue() const;
  void SetNormalizedValue(float t) { SetValue(minValue + t * (maxValue - minValue)); }

  void OnPointerDown(const PointerEventData& e) override;
  void OnDrag(const PointerEventData& e) override;

 protected:
  void OnCreate() override;
  void LateUpdate() override;
  void Prefetch(FrameHook hook) const override;

 private:
  float Clamp(float v) const;
  void UpdateVisuals();
};

}  // namespace zirh
