// RectTransform: anchors, pivot and size resolved against a parent rectangle.
#include "platform/render/rect_transform.h"

#include "platform/scene/type_builder.h"

namespace zirh {

void RectTransform::Describe(TypeBuilder<RectTransform>& t) {
  t.Field("anchorMin", &RectTransform::anchorMin)
      .Field("anchorMax", &RectTransform::anchorMax)
      .Field("pivot", &RectTransform::pivot)
      .Field("anchoredPosition", &RectTransform::anchoredPosition)
      .Field("sizeDelta", &RectTransform::sizeDelta);
}
ZIRH_REGISTER_COMPONENT(RectTransform, Component)

UiRect RectTransform::Resolve(const UiRect& parent) const {
  // The anchors mark a span of the parent; sizeDelta grows it, the pivot sits at the span's
  // pivot point moved by anchoredPosition.
  float ax0 = parent.x + anchorMin.x * parent.w, ax1 = parent.x + anchorMax.x * parent.w;
  float ay0 = parent.y + anchorMin.y * parent.h, ay1 = parent.y + anchorMax.y * parent.h;
  float w = (ax1 - ax0) + sizeDelta.x;
  float h = (ay1 - ay0) + sizeDelta.y;
  float px = ax0 + (ax1 - ax0) * pivot.x + anchoredPosition.x;
  float py = ay0 + (ay1 - ay0) * pivot.y + anchoredPosition.y;
  return {px - pivot.x * w, py - pivot.y * h, w, h};
}

void RectTransform::Stretch() {
  anchorMin = {0, 0};
  anchorMax = {1, 1};
  anchoredPosition = {0, 0};
  sizeDelta = {0, 0};
}

}  // namespace zirh
