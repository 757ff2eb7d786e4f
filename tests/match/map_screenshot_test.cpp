// Every map drawn as the player first sees it, offline on the 1280x720 reference window: a ground
// with texture and more than one kind of terrain in view, the player's tank in the middle with
// its nametag readable above it, the HUD over the world, and a moment later the mission in light
// text on its dark panel. With ZIRH_SCREENSHOT_DIR set, each first picture is written there as
// <map>.png. No pick-up a player spawns beside hides under the HUD's controls.
#include <cstdlib>
#include <map>
#include <set>

#include "match/game_manager.h"
#include "match/killfeed.h"
#include "platform/net/room_service.h"
#include "platform/render/canvas.h"
#include "platform/render/painter.h"
#include "platform/render/renderer.h"
#include "platform/render/rect_transform.h"
#include "platform/physics/circle_collider_2d.h"
#include "platform/render/camera.h"
#include "platform/render/presentation_fixture.h"
#include "platform/widgets/event_system.h"
#include "platform/widgets/selectable.h"
#include "platform/widgets/text.h"
#include "player/gamepad.h"
#include "player/player_controller.h"
#include "player/player_manager.h"
#include "vocabulary/combat_vocabulary.h"

namespace zirh::test {
namespace map_screenshot_test {

// A colour reduced to 4 bits a channel, so antialiased edges fall in with their fill.
uint32_t Bucket(Color c) { return (uint32_t(c.r * 15) << 8) | (uint32_t(c.g * 15) << 4) | uint32_t(c.b * 15); }

// A map played offline on the reference window, after frames of 1/60 s.
void PlayOffline(PresentationFixture& f, std::string_view map, int frames) {
  f.MakeWorld();
  f.OpenWindow(1280, 720);
  auto& room = RoomService::Of(*f.world);
  room.SetOfflineMode(true);
  room.CreateRoom("offline");
  f.world->LoadSceneNow(std::string(map));
  for (int i = 0; i < frames; ++i) f.Frame();
}

// With ZIRH_SCREENSHOT_DIR set, writes what is drawn now there as <name>.png.
void Shot(Window& window, const std::string& name) {
  if (const char* dir = std::getenv("ZIRH_SCREENSHOT_DIR")) {
    std::string error;
    EXPECT_TRUE(window.SaveScreenshot(std::string(dir) + "/" + name + ".png", error)) << error;
  }
}

struct MapScreenshotTest : PresentationFixture, ::testing::WithParamInterface<std::string_view> {
  void SetUp() override {
    // Before the mission pop-up, which comes a second after the tank's first frame.
    PlayOffline(*this, GetParam(), 50);
    Shot(window, std::string(GetParam()));
  }
  // How many samples of a region fall in each colour bucket.
  std::map<uint32_t, int> Histogram(int x0, int y0, int x1, int y1, int step = 4) {
    std::map<uint32_t, int> h;
    for (int y = y0; y < y1; y += step)
      for (int x = x0; x < x1; x += step) ++h[Bucket(window.ReadPixel(x, y))];
    return h;
  }
};

TEST_P(MapScreenshotTest, GroundHasTextureAndTerrainWithTheHudOverIt) {
  // The field above the HUD's pad and buttons and below its top row: only the world is drawn here.
  auto field = Histogram(400, 90, 880, 330);
  int samples = 0, largest = 0, terrains = 0;
  for (auto& [colour, n] : field) {
    samples += n;
    largest = std::max(largest, n);
  }
  for (auto& [colour, n] : field) terrains += n * 20 >= samples;  // at least 5 % of the view
  EXPECT_GE(field.size(), 12u) << "a flat, untextured screen";
  EXPECT_LT(largest * 10, samples * 9) << "one colour fills nine tenths of the view";
  EXPECT_GE(terrains, 2) << "one kind of ground only";

  // The player's tank, blue, where the camera follows it.
  int blue = 0;
  for (int y = 330; y < 390; y += 2)
    for (int x = 610; x < 670; x += 2) {
      Color c = window.ReadPixel(x, y);
      blue += c.b > c.r + 0.25f;
    }
  EXPECT_GT(blue, 20) << "no tank in the middle of the screen";

  // Its nametag above it reads on any ground: light letters inside a dark ring.
  int letters = 0, ring = 0;
  for (int y = 272; y < 298; ++y)
    for (int x = 590; x < 690; ++x) {
      Color c = window.ReadPixel(x, y);
      letters += c.r > 0.85f && c.g > 0.85f && c.b > 0.85f;
      ring += c.r + c.g + c.b < 0.6f;
    }
  EXPECT_GT(letters, 30) << "the nametag's letters";
  EXPECT_GT(ring, 30) << "the nametag's ring";

  // The HUD: the red fire button at the bottom right and the dark head count at the top.
  Color fire = window.ReadPixel(1130, 590);
  EXPECT_GT(fire.r, fire.g + 0.3f) << "the fire button";
  int ink = 0;
  for (int x = 590; x < 690; ++x) {
    Color c = window.ReadPixel(x, 30);
    ink += c.r + c.g + c.b < 0.9f;
  }
  EXPECT_GT(ink, 5) << "the head count";

  for (int i = 0; i < 40; ++i) Frame();
  int panel = 0, light = 0;
  // Low in the middle, between the pad and the fire controls.
  for (int y = 445; y < 565; y += 2)
    for (int x = 390; x < 890; x += 2) {
      Color c = window.ReadPixel(x, y);
      panel += c.r + c.g + c.b < 1.0f;
      light += c.r > 0.85f && c.g > 0.85f && c.b > 0.85f;
    }
  EXPECT_GT(panel, 4000) << "the mission's panel";
  EXPECT_GT(light, 150) << "the mission's text does not stand out from its panel";
}

// Every object of the world below root with one of these tags.
void Tagged(Transform& root, const std::set<std::string_view>& tags, std::vector<GameObject*>& out) {
  if (tags.count(root.gameObject().tag)) out.push_back(&root.gameObject());
  for (Transform* child : root.children()) Tagged(*child, tags, out);
}

TEST_P(MapScreenshotTest, NoPickUpBesideTheSpawnLiesUnderTheHud) {
  GameObject* tank = nullptr;
  for (GameObject* root : world->RootObjects()) {
    std::vector<GameObject*> found;
    Tagged(root->transform(), {Tags::Player}, found);
    for (GameObject* o : found)
      if (o->GetComponent<PlayerController>()) tank = o;
  }
  ASSERT_NE(tank, nullptr);
  Camera* camera = tank->GetComponent<PlayerController>()->playerCamera.get();
  ASSERT_NE(camera, nullptr);
  std::vector<GameObject*> pickUps;
  for (GameObject* root : world->RootObjects()) Tagged(root->transform(), {Tags::Health, Tags::RepairLand, Tags::Drop}, pickUps);

  // The view from the middle of the map's spawn area (the mean of many spawns) is the view now,
  // moved by where that lies from here; a pick-up is looked for at its centre and round its edge.
  const Vec3 here = tank->transform().position();
  Random draws(7);
  Vec3 middle{};
  for (int i = 0; i < 64; ++i) middle = middle + PlayerManager::SpawnPosition(GetParam(), false, draws, here) * (1.0f / 64);
  EventSystem& events = EventSystem::Of(*world);
  for (GameObject* pickUp : pickUps) {
    const Vec3 p = pickUp->transform().position();
    const CircleCollider2D* collider = pickUp->GetComponent<CircleCollider2D>();
    const float reach = collider ? 0.9f * collider->radius * pickUp->transform().lossyScale().x : 0;
    const float side = reach * 0.7071f;
    for (Vec2 d : {Vec2{0, 0}, Vec2{reach, 0}, Vec2{-reach, 0}, Vec2{0, reach}, Vec2{0, -reach}, Vec2{side, side},
                   Vec2{side, -side}, Vec2{-side, side}, Vec2{-side, -side}}) {
      const Vec2 onScreen = camera->WorldToScreen({p.x + d.x - middle.x + here.x, p.y + d.y - middle.y + here.y, p.z}, {1280, 720});
      if (onScreen.x < 0 || onScreen.y < 0 || onScreen.x >= 1280 || onScreen.y >= 720) continue;
      GameObject* over = events.Raycast(onScreen).object;
      EXPECT_EQ(over, nullptr) << pickUp->name << " at " << p.x << ", " << p.y << " lies under '" << (over ? over->name : "")
                               << "' seen from the spawn at " << middle.x << ", " << middle.y;
    }
  }
}

// Killfeed rows stack down the top right of the HUD: none of them hides under a control there.
// The HUD of a match on War, as the player first sees it.
struct HudTest : PresentationFixture {
  void SetUp() override { PlayOffline(*this, Scenes::War, 10); }
  // Nothing but the object itself takes the pointer anywhere over it: no control lies on top.
  void ExpectNoControlOver(GameObject& shown) {
    const Canvas* canvas = nullptr;
    for (Transform* t = &shown.transform(); t && !canvas; t = t->parent()) canvas = t->gameObject().GetComponent<Canvas>();
    ASSERT_NE(canvas, nullptr);
    const ScreenRect r = canvas->ScreenMapping({1280, 720}).ToScreen(shown.GetComponent<RectTransform>()->rect());
    EventSystem& events = EventSystem::Of(*world);
    for (float x = r.x + 2; x < r.x + r.w - 2; x += 8)
      for (float y = r.y + 2; y < r.y + r.h - 1; y += std::max(4.0f, (r.h - 5) / 4)) {
        GameObject* over = events.Raycast({x, y}).object;
        bool own = false;
        for (Transform* t = over ? &over->transform() : nullptr; t && !own; t = t->parent()) own = t == &shown.transform();
        if (over && !own) {
          ADD_FAILURE() << shown.name << " at " << x << ", " << y << " lies under '" << over->name << "'";
          return;
        }
      }
  }
};

// Killfeed rows stack down the top right of the HUD: none of them hides under a control there,
// and their names, red ones too, read on the row over the ground (3:1, as large text).
TEST_F(HudTest, KillfeedRowsLieClearOfTheControlsAndRead) {
  std::vector<Killfeed*> rows;
  for (int i = 0; i < 6; ++i) rows.push_back(Killfeed::Announce(*world, "Oyuncu", "Player Bullet", "<color=#e74c3c>Düşman Tankı</color>"));
  Frame();
  Shot(window, "Killfeed");
  const CanvasMapping toScreen = world->Find("DontDestroy/PlayerCanvas")->GetComponent<Canvas>()->ScreenMapping({1280, 720});
  for (Killfeed* row : rows) {
    ASSERT_NE(row, nullptr);
    ExpectNoControlOver(row->gameObject());
    // The row's left end holds no letters: the row as drawn over the ground there.
    const ScreenRect r = toScreen.ToScreen(row->GetComponent<RectTransform>()->rect());
    const Color ground = window.ReadPixel(int(r.x + 4), int(r.y + r.h / 2));
    for (Text* name : {row->player1.get(), row->player2.get()})
      for (auto& [ink, source] : InkOf(*name))
        EXPECT_GE(Contrast(ink, ground), 3.0f) << "'" << name->text << "' (" << source << ") on " << ground.r << "," << ground.g << "," << ground.b;
  }
}

// The open chat window and, once closed, its last lines lie clear of the buttons beside them.
TEST_F(HudTest, ChatLiesClearOfTheControls) {
  GameManager* gm = GameManager::Instance(*world);
  ASSERT_NE(gm, nullptr);
  gm->ToggleChat();
  Frame();
  Shot(window, "Chat");
  GameObject* window = world->Find("DontDestroy/PlayerCanvas/Chat/Window");
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(window->activeInHierarchy());
  ExpectNoControlOver(*window);
  gm->ToggleChat();
  Frame();
  GameObject* tail = world->Find("DontDestroy/PlayerCanvas/Chat/TinyChat");
  ASSERT_NE(tail, nullptr);
  ExpectNoControlOver(*tail);
}

// The match's own pop-ups keep their words on their panels: every map's mission, the results
// and a level-up, each measured as it is drawn against the panel it sits on.
TEST_F(HudTest, MatchPopUpTextsStayOnTheirPanels) {
  GameManager* gm = GameManager::Instance(*world);
  ASSERT_NE(gm, nullptr);
  const CanvasMapping toScreen = world->Find("DontDestroy/PlayerCanvas")->GetComponent<Canvas>()->ScreenMapping({1280, 720});
  Painter* painter = Renderer::Of(*world).painter();
  ASSERT_NE(painter, nullptr);
  auto expectOnPanel = [&](GameObject& panel, const std::string& what) {
    SCOPED_TRACE(what);
    panel.SetActive(true);
    Frame();
    Text* text = panel.GetComponentInChildren<Text>();
    ASSERT_NE(text, nullptr);
    const ScreenRect card = toScreen.ToScreen(panel.GetComponent<RectTransform>()->rect());
    const ScreenRect box = toScreen.ToScreen(text->GetComponent<RectTransform>()->rect());
    EXPECT_TRUE(box.x >= card.x && box.x + box.w <= card.x + card.w) << "the text's box runs past its panel";
    const Vec2 drawn = painter->MeasureText(text->Block(toScreen.pixelsPerUnit.y), box.w);
    EXPECT_LE(drawn.x, box.w + 1) << "'" << text->text << "' is wider than its box";
    EXPECT_LE(drawn.y, card.h) << "'" << text->text << "' is taller than its panel";
    panel.SetActive(false);
  };
  for (std::string_view map : Scenes::Maps) {
    gm->MissionPopUpText->text = "<color=#00C0FF>Görev</color>\n" + std::string(GameManager::MissionText(map));
    expectOnPanel(*gm->MissionPopUp, std::string(map));
  }
  gm->LevelUpPopUpText->text = "Seviye Atladın!\n( <color=#FFC000>12</color> )\nÖdül: <color=#00C0FF>$1000</color>";
  expectOnPanel(*gm->LevelUpPopUp, "level up");
  for (GameObject* result : {gm->WinPopUp.get(), gm->OfflineWinPopUp.get(), gm->LosePopUp.get()}) {
    ASSERT_NE(result, nullptr);
    expectOnPanel(*result, result->name);
  }
}

bool Overlap(const ScreenRect& a, const ScreenRect& b) {
  return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

// The mission shows while the match begins: it hides none of the controls, the killfeed's rows
// or the tank's name and bars in the middle of the screen.
TEST_F(HudTest, MissionLiesClearOfTheControlsTheKillfeedAndTheTank) {
  GameManager* gm = GameManager::Instance(*world);
  ASSERT_NE(gm, nullptr);
  std::vector<Killfeed*> rows;
  for (int i = 0; i < 6; ++i) rows.push_back(Killfeed::Announce(*world, "Müttefik Tank", "Player Bullet", "Düşman Tankı"));
  gm->MissionPopUp->SetActive(true);
  Frame();
  Shot(window, "Mission");
  ExpectNoControlOver(*gm->MissionPopUp);
  const CanvasMapping toScreen = world->Find("DontDestroy/PlayerCanvas")->GetComponent<Canvas>()->ScreenMapping({1280, 720});
  const ScreenRect panel = toScreen.ToScreen(gm->MissionPopUp->GetComponent<RectTransform>()->rect());
  // A drop taken in the first seconds shows its end button beside the fire controls.
  Gamepad* pad = Gamepad::Instance(*world);
  ASSERT_TRUE(pad && pad->stopDropButton);
  pad->ShowStopDrop(true);
  Canvas* padCanvas = nullptr;
  for (Transform* t = &pad->stopDropButton->transform(); t && !padCanvas; t = t->parent()) padCanvas = t->gameObject().GetComponent<Canvas>();
  ASSERT_NE(padCanvas, nullptr);
  padCanvas->Layout({1280, 720});
  EXPECT_FALSE(Overlap(panel, padCanvas->ScreenMapping({1280, 720}).ToScreen(pad->stopDropButton->GetComponent<RectTransform>()->rect())))
      << "the drop's end button over the mission";
  for (Killfeed* row : rows) {
    ASSERT_NE(row, nullptr);
    EXPECT_FALSE(Overlap(panel, toScreen.ToScreen(row->GetComponent<RectTransform>()->rect()))) << "a killfeed row over the mission";
  }
  PlayerController* tank = nullptr;
  for (GameObject* o : world->RootObjects())
    if (auto* c = o->GetComponent<PlayerController>(); c && c->PV && c->PV->IsMine()) tank = c;
  ASSERT_TRUE(tank && tank->playerCamera && tank->playerCanvas);
  Canvas& own = *tank->playerCanvas->gameObject().GetComponent<Canvas>();
  own.Layout({1280, 720});
  const CanvasMapping overTank = own.WorldMapping(*tank->playerCamera, {1280, 720});
  for (const UiNode& node : own.nodes())
    EXPECT_FALSE(Overlap(panel, overTank.ToScreen(node.rect))) << node.object->name << " of the tank under the mission";
}

INSTANTIATE_TEST_SUITE_P(EveryMap, MapScreenshotTest, ::testing::ValuesIn(Scenes::Maps),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace map_screenshot_test
}  // namespace zirh::test
