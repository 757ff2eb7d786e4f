// A world over the real content (sprites, sounds, the Demo scene) with input, the event system
// and, when asked, a headless window; scenes can be added inline. Colour checks for pictures.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/input/input.h"
#include "platform/render/renderer.h"
#include "platform/render/window.h"
#include "platform/scene/content.h"
#include "platform/scene/world.h"
#include "platform/widgets/event_system.h"
#include "platform/widgets/text.h"
#include "tests/support/content_text.h"

namespace zirh::test {

inline std::filesystem::path ContentDir() {
  const char* env = std::getenv("ZIRH_CONTENT");
  return env && *env ? std::filesystem::path(env) : std::filesystem::path(ZIRH_SOURCE_DIR) / "content";
}

struct PresentationFixture : ::testing::Test {
  std::shared_ptr<Content> content = Content::Load(ContentDir());
  std::unique_ptr<World> world;
  Window window;
  Input* input = nullptr;

  // Before the tests' own members (listeners may write to them) and the window it draws into.
  void TearDown() override { world.reset(); }

  World& MakeWorld() {
    world = std::make_unique<World>(content, 1, "test");
    world->log().echo = false;
    input = &world->Service<Input>();
    EventSystem::Of(*world);
    return *world;
  }
  // A headless window of that size, drawn into by the world's renderer.
  void OpenWindow(int width, int height) {
    std::string error;
    WindowOptions o;
    o.headless = true;
    o.width = width;
    o.height = height;
    ASSERT_TRUE(window.Open(o, error)) << error;
    Renderer::Of(*world).SetTarget(&window);
  }
  void Scene(const std::string& name, const std::string& json) { AddSceneText(*content, name, json); }
  void Load(const std::string& name, const std::string& json) {
    Scene(name, json);
    world->LoadSceneNow(name);
  }
  void Frame() { world->Frame(1.0f / 60.0f); }
  // A full click (press and release in one frame) at a screen position.
  void Click(Vec2 at) {
    input->PressMouse(0, at);
    input->ReleaseMouse(0, at);
    Frame();
  }
  template <class T> T* Get(const std::string& path) {
    GameObject* o = world->Find(path);
    return o ? o->GetComponent<T>() : nullptr;
  }
};

// Colours compared with a tolerance, since edges blend.
inline ::testing::AssertionResult Near(Color a, Color b, float tolerance = 0.06f) {
  if (std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "colour (" << a.r * 255 << ", " << a.g * 255 << ", " << a.b * 255 << ") is not near ("
                                       << b.r * 255 << ", " << b.g * 255 << ", " << b.b * 255 << ")";
}

// The contrast ratio of two colours by their relative luminance (1 the same, 21 black on white).
inline float Contrast(Color a, Color b) {
  auto channel = [](float c) { return c <= 0.03928f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f); };
  auto luminance = [&](Color c) { return 0.2126f * channel(c.r) + 0.7152f * channel(c.g) + 0.0722f * channel(c.b); };
  float la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05f) / (std::min(la, lb) + 0.05f);
}

// The text's own colour and every colour its tags give, with their sources for the message.
inline std::vector<std::pair<Color, std::string>> InkOf(const Text& text) {
  std::vector<std::pair<Color, std::string>> out{{text.drawColor(), "its colour"}};
  const std::string_view opening = "<color=#";
  for (size_t at = text.text.find(opening); at != std::string::npos; at = text.text.find(opening, at + 1)) {
    const std::string hex = text.text.substr(at + opening.size(), 6);
    if (hex.size() == 6 && hex.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos)
      out.push_back({Color::FromHex(std::stoul(hex, nullptr, 16)), "tag #" + hex});
  }
  return out;
}

}  // namespace zirh::test
