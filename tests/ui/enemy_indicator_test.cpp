// The unit marker: it leaves its unit's hierarchy, follows its position, goes with it, and one
// that keeps on screen waits at the view's edge while its unit is out of sight, off the screen's
// controls and off other markers.
#include "ui/enemy_indicator.h"

#include "game/game_fixture.h"
#include "platform/render/camera.h"
#include "platform/render/renderer.h"
#include "platform/render/canvas.h"
#include "platform/render/rect_transform.h"
#include "platform/render/sprite_renderer.h"
#include "platform/widgets/button.h"
#include "platform/widgets/image.h"

namespace zirh::test {
namespace enemy_indicator_test {

struct EnemyIndicatorTest : ::testing::Test {
  World world{ProjectContent(), 1, "marker"};
  GameObject* unit = nullptr;
  GameObject* marker = nullptr;

  void Place(bool keepOnScreen) {
    world.log().echo = false;
    unit = &world.CreateObject("Unit");
    unit->transform().SetPositionAndRotation({1, 1, 0}, 40);
    unit->transform().SetLocalScale({2, 2, 2});
    marker = &world.CreateObject("Marker", &unit->transform());
    marker->transform().SetLocalPosition({0, 0, -3});
    marker->AddComponent<SpriteRenderer>().sprite.name = "EnemyMarker";
    marker->AddComponent<EnemyIndicator>().keepOnScreen = keepOnScreen;
    world.Frame(0.02f);
  }
  Vec3 at() const { return marker->transform().position(); }
  bool drawn() const { return marker->GetComponent<SpriteRenderer>()->enabled(); }
};

TEST_F(EnemyIndicatorTest, FollowsItsUnitWithoutItsTurnAndGoesTheFrameAfterIt) {
  Place(false);
  EXPECT_EQ(marker->transform().parent(), nullptr);
  EXPECT_NEAR(marker->transform().rotation(), 0, 1e-4f) << "the unit's heading is not its own";
  EXPECT_NEAR(marker->transform().localScale().x, 1, 1e-4f) << "nor the unit's size";
  const Vec3 detached = at();
  unit->transform().SetPositionAndRotation({7, -2, 5}, 200);
  world.Frame(0.02f);
  EXPECT_NEAR(at().x, 7, 1e-4f);
  EXPECT_NEAR(at().y, -2, 1e-4f);
  EXPECT_NEAR(at().z, detached.z, 1e-4f) << "its own depth stays";
  EXPECT_NEAR(marker->transform().rotation(), 0, 1e-4f) << "nor does it turn with the unit";
  Ref<GameObject> ref(marker);
  world.Destroy(unit);
  world.Frame(0.02f);
  world.Frame(0.02f);
  EXPECT_FALSE(ref);
}

TEST_F(EnemyIndicatorTest, OffScreenUnitIsShownAtTheViewsEdgeAndAVisibleOneIsNot) {
  Renderer::Of(world).SetScreenSize({1280, 720});
  GameObject& eye = world.CreateObject("Eye");
  eye.transform().SetPosition({10, 0, -10});
  eye.AddComponent<Camera>().orthographicSize = 5;  // 17.8 by 10 units on a 16:9 screen
  Place(true);
  struct Case {
    Vec3 unit;
    bool drawn;
    Vec2 marker;
  } cases[] = {
      {{12, 3, 0}, false, {12, 3}},     // in sight
      {{40, 0, 0}, true, {18.29f, 0}},  // right of the view, on its edge less the margin
      {{10, -30, 0}, true, {10, -4.4f}},
      {{-30, 20, 0}, true, {10 - 8.289f, 20 * 8.289f / 40}},  // toward a corner: onto the nearer edge
  };
  for (const Case& c : cases) {
    unit->transform().SetPosition(c.unit);
    world.Frame(0.02f);
    EXPECT_EQ(drawn(), c.drawn) << c.unit.x << "," << c.unit.y;
    EXPECT_NEAR(at().x, c.marker.x, 0.02f) << c.unit.x << "," << c.unit.y;
    EXPECT_NEAR(at().y, c.marker.y, 0.02f) << c.unit.x << "," << c.unit.y;
  }
}

// Several units, each with a marker that keeps on screen, seen by a view 17.8 by 10 units about
// (10, 0) on a 16:9 screen.
struct EdgeMarkersTest : ::testing::Test {
  World world{ProjectContent(), 1, "markers"};
  std::vector<GameObject*> units, markers;

  void SetUp() override {
    world.log().echo = false;
    Renderer::Of(world).SetScreenSize({1280, 720});
    GameObject& eye = world.CreateObject("Eye");
    eye.transform().SetPosition({10, 0, -10});
    eye.AddComponent<Camera>().orthographicSize = 5;
  }
  void Add(Vec3 at) {
    GameObject& unit = world.CreateObject("Unit");
    unit.transform().SetPosition(at);
    GameObject& marker = world.CreateObject("Marker", &unit.transform());
    marker.AddComponent<SpriteRenderer>().sprite.name = "EnemyMarker";
    marker.AddComponent<EnemyIndicator>().keepOnScreen = true;
    units.push_back(&unit);
    markers.push_back(&marker);
  }
  // A control on the screen canvas, by its anchor and place in 1280x720 pixels.
  RectTransform& Control(Vec2 anchor, Vec2 place, Vec2 size) {
    GameObject& canvas = world.CreateObject("Hud");
    canvas.AddComponent<Canvas>();
    GameObject& button = world.CreateObject("Button", &canvas.transform());
    auto& rect = button.AddComponent<RectTransform>();
    rect.anchorMin = rect.anchorMax = anchor;
    rect.anchoredPosition = place;
    rect.sizeDelta = size;
    button.AddComponent<Image>();
    button.AddComponent<Button>();
    return rect;
  }
  bool drawn(size_t i) const { return markers[i]->GetComponent<SpriteRenderer>()->enabled(); }
  Vec3 at(size_t i) const { return markers[i]->transform().position(); }
  std::vector<size_t> Drawn() const {
    std::vector<size_t> out;
    for (size_t i = 0; i < markers.size(); ++i)
      if (drawn(i)) out.push_back(i);
    return out;
  }
};

// Units lying in about one direction: the nearest one's marker stands for them all, where the
// nearest alone would have put it; it hands over when that unit is gone.
TEST_F(EdgeMarkersTest, TheNearestOfUnitsInOneDirectionStandsForTheRest) {
  Add({60, 0.4f, 0});
  Add({40, 0, 0});
  Add({50, -0.3f, 0});
  Add({-30, 0, 0});  // the other way
  world.Frame(0.02f);
  world.Frame(0.02f);
  EXPECT_EQ(Drawn(), (std::vector<size_t>{1, 3}));
  EXPECT_NEAR(at(1).x, 18.29f, 0.02f);
  EXPECT_NEAR(at(1).y, 0, 0.02f);
  world.Destroy(units[1]);
  world.Frame(0.02f);
  world.Frame(0.02f);
  EXPECT_TRUE(drawn(2)) << "the next nearest takes over";
  EXPECT_FALSE(drawn(0));
}

// However many units lie around the view, the markers drawn never lie on one another, and every
// side of the view that has units beyond it shows one.
TEST_F(EdgeMarkersTest, DrawnMarkersNeverOverlap) {
  Random random(7);
  for (int i = 0; i < 300; ++i) {
    const float angle = random.Range(0.0f, 6.2832f), distance = random.Range(12.0f, 80.0f);
    Add({10 + std::cos(angle) * distance, std::sin(angle) * distance, 0});
  }
  world.Frame(0.02f);
  world.Frame(0.02f);
  const std::vector<size_t> shown = Drawn();
  EXPECT_GT(shown.size(), 20u);
  for (size_t a = 0; a < shown.size(); ++a)
    for (size_t b = a + 1; b < shown.size(); ++b)
      EXPECT_GE(Distance(at(shown[a]), at(shown[b])), 0.6f - 1e-3f) << shown[a] << " and " << shown[b];
}

// A control at the edge (the fire button, the pad): a unit beyond it is shown beside it, on the
// same edge, never under it.
TEST_F(EdgeMarkersTest, AMarkerStandsBesideAControlNotUnderIt) {
  Control({1, 0.5f}, {-60, 0}, {100, 100});  // x 1170..1270, y 310..410 px: x 17.4..18.8, y -0.7..0.7
  Control({0, 0}, {170, 170}, {300, 300});   // a pad in the lower left: x 1.1..5.3, y -5..-0.8
  Add({40, 0, 0});
  Add({-20, -20, 0});
  world.Frame(0.02f);
  world.Frame(0.02f);
  ASSERT_TRUE(drawn(0));
  EXPECT_NEAR(at(0).x, 18.29f, 0.02f) << "on the right edge still";
  EXPECT_GT(std::abs(at(0).y), 0.7f + 0.3f) << "clear of the button by half a marker";
  EXPECT_LT(std::abs(at(0).y), 2.5f) << "and beside it";
  ASSERT_TRUE(drawn(1));
  const bool clearOfPad = at(1).x > 5.3f + 0.3f || at(1).y > -0.8f + 0.3f;
  EXPECT_TRUE(clearOfPad) << at(1).x << "," << at(1).y;
}

// The slots cut for one screen stand only while it is the same: a control that comes, moves or
// goes, and a new screen size, move the markers in the next frame.
TEST_F(EdgeMarkersTest, MarkersFollowTheScreenAsItChanges) {
  Add({40, 0, 0});
  world.Frame(0.02f);
  world.Frame(0.02f);
  ASSERT_TRUE(drawn(0));
  EXPECT_NEAR(at(0).y, 0, 0.35f) << "on the line to its unit";
  RectTransform& button = Control({1, 0.5f}, {-60, 0}, {100, 100});
  world.Frame(0.02f);
  EXPECT_GT(std::abs(at(0).y), 1.0f) << "a control that came: beside it";
  button.anchoredPosition = {-60, 250};  // y 560..660 px: far above the line
  world.Frame(0.02f);
  EXPECT_NEAR(at(0).y, 0, 0.35f) << "the control moved away";
  button.anchoredPosition = {-60, 0};
  world.Frame(0.02f);
  EXPECT_GT(std::abs(at(0).y), 1.0f) << "and back";
  button.gameObject().GetComponent<Button>()->SetEnabled(false);
  button.gameObject().GetComponent<Image>()->color.a = 0;
  world.Frame(0.02f);
  EXPECT_NEAR(at(0).y, 0, 0.35f) << "a control no longer there";
  Renderer::Of(world).SetScreenSize({1440, 720});  // 20 by 10 units
  world.Frame(0.02f);
  EXPECT_NEAR(at(0).x, 10 + 10 - 0.6f, 0.02f) << "a wider screen: at its edge";
}

}  // namespace enemy_indicator_test
}  // namespace zirh::test
