// Bestiary: the paged panels of the game (the tutorials in the menu and in a match, and the
// unit guide): one page of a Tutorial at a time with a counter, two buttons whose captions and
// colours change from page to page, and an optional details panel.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/render/sprite.h"
#include "platform/scene/component.h"
#include "platform/scene/math.h"
#include "platform/scene/type_info.h"

namespace zirh {

class Text;
class Image;
class Button;

// One caption and colour of a page's left or right button.
struct Buttons {
  std::string text;
  Color color{1, 1, 1, 1};
  ZIRH_RECORD(Buttons)
};

struct Page {
  std::string title;
  SpriteRef sprite;
  Color color{1, 1, 1, 1};  // tint of the picture
  std::string description;
  bool hasDetails = false;
  std::string details;
  std::vector<Buttons> buttons;  // 0: the left button, 1: the right button
  ZIRH_RECORD(Page)
};

struct Tutorial {
  std::vector<Page> pages;
  ZIRH_RECORD(Tutorial)
};

// How an in-match tutorial tells the match that it has ended; the match controller sets it.
struct TutorialEnd {
  std::function<void()> raiseMissionText;
};

class Bestiary : public Component {
  ZIRH_COMPONENT(Bestiary)
 public:
  Tutorial tutorial;
  Ref<GameObject> bestiary;
  // A plain page viewer: nothing is drawn on the first frame, and skipping neither hides the
  // panel nor goes back to the first page.
  bool isBasicTutorial = false;
  Ref<Text> titleText, descText;
  Ref<Image> sprite;
  Ref<Text> pageText;
  Ref<Image> backBtn;
  Ref<Text> backBtnText;
  Ref<Image> nextBtn;
  Ref<Text> nextBtnText;
  int currentPage = 0;
  Ref<Text> detailsText;
  Ref<GameObject> detailsPanel;
  Ref<Button> detailsButton;
  // Finishing or skipping starts the match's mission announcement.
  bool inGameTutorial = true;
  // "" nothing pressed since the start or the last reset, "false" a page was turned, "true"
  // the pages were skipped and closed.
  std::string isSkipped;

  // Turns the page by var (+1 forward, -1 back); bound to the buttons.
  void UPDATE_BESTIARY(int var);
  // The left button: skips the pages while none was turned, else goes one page back.
  void SKIP_BESTIARY();

 protected:
  void OnEnable() override;
  void OnFirstFrame() override;

 private:
  void DrawPage(int index, bool withCounter = true);
  void RaiseMissionText();
  int pageCount() const { return static_cast<int>(tutorial.pages.size()); }
};

}  // namespace zirh
