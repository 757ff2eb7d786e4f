// The paged tutorial panels: page turns, skips, closing, the details button and panel, the
// in-match announcement, and the plain page viewer at its last page.
#include "ui/bestiary.h"

#include "game/game_fixture.h"
#include "platform/render/sprite_library.h"
#include "platform/widgets/button.h"
#include "platform/widgets/image.h"
#include "platform/widgets/text.h"

namespace zirh::test {
namespace bestiary_test {

// A panel of three pages; the second one has details.
nlohmann::json PanelTemplate(bool basic, bool inGame) {
  auto page = [](const std::string& title, bool details) {
    return nlohmann::json{{"title", title}, {"sprite", "TankBlue"}, {"color", "#ff0000"},
                          {"description", title + " yazısı"}, {"hasDetails", details}, {"details", title + " ayrıntı"},
                          {"buttons", {{{"text", "Geri " + title}, {"color", "#111111"}}, {{"text", "İleri " + title}, {"color", "#222222"}}}}};
  };
  auto text = [](const std::string& name) { return nlohmann::json{{"name", name}, {"components", {{{"type", "Text"}}}}}; };
  auto image = [](const std::string& name) { return nlohmann::json{{"name", name}, {"components", {{{"type", "Image"}}}}}; };
  return {{"components",
           {{{"type", "Bestiary"},
             {"tutorial", {{"pages", {page("Bir", false), page("İki", true), page("Üç", false)}}}},
             {"bestiary", ""}, {"isBasicTutorial", basic}, {"inGameTutorial", inGame},
             {"titleText", "Title"}, {"descText", "Desc"}, {"sprite", "Picture"}, {"pageText", "Counter"},
             {"backBtn", "Back"}, {"backBtnText", "Back/Label"}, {"nextBtn", "Next"}, {"nextBtnText", "Next/Label"},
             {"detailsText", "Details/Text"}, {"detailsPanel", "Details"}, {"detailsButton", "DetailsButton"}}}},
          {"children",
           {text("Title"), text("Desc"), image("Picture"), text("Counter"),
            {{"name", "Back"}, {"components", {{{"type", "Image"}}}}, {"children", {text("Label")}}},
            {{"name", "Next"}, {"components", {{{"type", "Image"}}}}, {"children", {text("Label")}}},
            {{"name", "Details"}, {"active", false}, {"children", {text("Text")}}},
            {{"name", "DetailsButton"}, {"components", {{{"type", "Image"}}, {{"type", "Button"}}}}}}}};
}

struct BestiaryTest : GameFixture {
  Bestiary* panel = nullptr;
  bool announced = false;

  void Open(bool basic = false, bool inGame = true) {
    auto content = std::make_shared<Content>(*ProjectContent());
    content->AddTemplate("TestTutorial", PanelTemplate(basic, inGame));
    world = std::make_unique<World>(content, 1, "tutorial");
    world->log().echo = false;
    announced = false;
    world->Service<TutorialEnd>().raiseMissionText = [this] { announced = true; };
    panel = world->Instantiate("TestTutorial")->GetComponent<Bestiary>();
    world->Frame(0.02f);
  }
  bool shown() const { return panel->gameObject().activeSelf(); }
  std::string counter() const { return panel->pageText->text; }
  // Presses the buttons as written: R right, L left.
  void Press(const std::string& keys) {
    for (char k : keys) k == 'R' ? panel->UPDATE_BESTIARY(1) : panel->SKIP_BESTIARY();
  }
};

TEST_F(BestiaryTest, FirstFrameDrawsThePageWithItsButtonsAndTint) {
  Open();
  EXPECT_EQ(panel->titleText->text, "Bir");
  EXPECT_EQ(panel->descText->text, "Bir yazısı");
  EXPECT_EQ(counter(), "1 / 3");
  EXPECT_EQ(panel->backBtnText->text, "Geri Bir");
  EXPECT_EQ(panel->nextBtnText->text, "İleri Bir");
  EXPECT_EQ(panel->backBtn->color, Color::FromHex(0x111111));
  EXPECT_EQ(panel->nextBtn->color, Color::FromHex(0x222222));
  EXPECT_EQ(panel->sprite->sprite.name, "TankBlue");
  EXPECT_EQ(panel->sprite->color, Color::FromHex(0xff0000));
  EXPECT_FALSE(panel->detailsButton->gameObject().activeSelf());
}

TEST_F(BestiaryTest, PageTurnsSkipsAndClosesFollowTheButtons) {
  struct Case {
    const char* keys;
    bool shown;
    const char* counter;
    bool announced;
    const char* isSkipped;
  };
  const Case cases[] = {
      {"", true, "1 / 3", false, ""},
      {"L", false, "1 / 3", true, "true"},     // skip at once from the untouched first page
      {"LL", false, "1 / 3", true, "true"},    // a skipped panel ignores the left button
      {"R", true, "2 / 3", false, "false"},
      {"RL", true, "1 / 3", false, "false"},    // one page back once a page was turned
      {"RLL", false, "1 / 3", true, "false"},  // left on the first page after turning skips
      {"RRR", false, "1 / 3", true, "false"},  // right on the last page closes, back to page 1
      {"LR", false, "2 / 3", true, "false"},    // turning pages of a closed panel does not reopen it
  };
  for (const Case& c : cases) {
    Open();
    Press(c.keys);
    EXPECT_EQ(shown(), c.shown) << c.keys;
    EXPECT_EQ(counter(), c.counter) << c.keys;
    EXPECT_EQ(announced, c.announced) << c.keys;
    EXPECT_EQ(panel->isSkipped, c.isSkipped) << c.keys;
  }
}

TEST_F(BestiaryTest, MenuTutorialClosesWithoutAnnouncingTheMission) {
  Open(false, false);
  Press("RRR");
  EXPECT_FALSE(shown());
  Press("L");
  EXPECT_FALSE(announced);
}

TEST_F(BestiaryTest, DetailsButtonOnlyOnPagesWithDetailsAndPageTurnsHideThePanel) {
  Open();
  Press("R");
  EXPECT_TRUE(panel->detailsButton->gameObject().activeSelf());
  EXPECT_EQ(panel->detailsText->text, "İki ayrıntı");
  panel->detailsPanel->SetActive(true);
  Press("R");
  EXPECT_FALSE(panel->detailsPanel->activeSelf());
  EXPECT_FALSE(panel->detailsButton->gameObject().activeSelf());
  panel->detailsPanel->SetActive(true);
  Press("L");
  EXPECT_FALSE(panel->detailsPanel->activeSelf());
}

TEST_F(BestiaryTest, PlainViewerStaysOnItsLastPageAndNeverCloses) {
  Open(true, false);
  EXPECT_EQ(counter(), "");  // nothing drawn before the first turn
  Press("RRRRR");
  EXPECT_TRUE(shown());
  EXPECT_EQ(panel->currentPage, 2);
  EXPECT_EQ(counter(), "3 / 3");
  EXPECT_EQ(panel->titleText->text, "Üç");
  Press("LLLLL");
  EXPECT_TRUE(shown());
  EXPECT_EQ(counter(), "1 / 3");
}

}  // namespace bestiary_test
}  // namespace zirh::test

namespace zirh::test {
namespace bestiary_test {

// The game's own page sets: every page has a title, a text, a picture the sprites define and
// both captions, and the set ends on a finishing button.
TEST(TutorialContentTest, EveryPageOfTheGamesTutorialsIsComplete) {
  SpriteLibrary sprites;
  sprites.LoadFolder(ZIRH_SOURCE_DIR "/content/sprites");
  World world(ProjectContent(), 1, "pages");
  world.log().echo = false;
  for (const char* set : {"HowToPlay", "UnitGuide", "MatchTutorial"}) {
    SCOPED_TRACE(set);
    GameObject* panel = world.Instantiate(set);
    ASSERT_NE(panel, nullptr);
    const Tutorial& tutorial = panel->GetComponent<Bestiary>()->tutorial;
    ASSERT_GE(tutorial.pages.size(), 5u);
    for (const Page& page : tutorial.pages) {
      SCOPED_TRACE(page.title);
      EXPECT_FALSE(page.title.empty());
      EXPECT_FALSE(page.description.empty());
      EXPECT_TRUE(sprites.Has(page.sprite.name)) << page.sprite.name;
      ASSERT_EQ(page.buttons.size(), 2u);
      EXPECT_FALSE(page.buttons[0].text.empty());
      EXPECT_FALSE(page.buttons[1].text.empty());
      EXPECT_EQ(page.hasDetails, !page.details.empty());
    }
    EXPECT_EQ(tutorial.pages.front().buttons[0].text, "Geç");
    EXPECT_EQ(tutorial.pages.back().buttons[1].text, "Bitir");
  }
}

}  // namespace bestiary_test
}  // namespace zirh::test
