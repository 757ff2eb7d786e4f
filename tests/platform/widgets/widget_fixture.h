// Widget tests: a component whose operations buttons bind to by name, and screen positions of a
// 1280x720 canvas (no window: the event system lays canvases out for that size).
#pragma once

#include <string>
#include <vector>

#include "platform/scene/type_info.h"
#include "tests/platform/render/presentation_fixture.h"

namespace zirh::test {

class Counter : public Component {
  ZIRH_COMPONENT(Counter)
 public:
  int clicks = 0;
  int total = 0;
  std::vector<std::string> texts;
  std::vector<float> values;
  void Click() { ++clicks; }
  void Add(int n) { total += n; }
  void Say(std::string s) { texts.push_back(std::move(s)); }
  void Value(float v) { values.push_back(v); }
};

// The screen point of canvas point (x, y) on a 1280x720 screen canvas (y up, from the lower left).
inline Vec2 Screen(float x, float y) { return {x, 720 - y}; }

}  // namespace zirh::test
