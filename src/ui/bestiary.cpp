// The paged tutorial and unit guide panels.
#include "ui/bestiary.h"

#include "platform/scene/type_builder.h"
#include "platform/scene/world.h"
#include "platform/widgets/button.h"
#include "platform/widgets/image.h"
#include "platform/widgets/text.h"

namespace zirh {

// Shows a list of pages one at a time in a fixed set of widgets. The buttons act through
// UPDATE_BESTIARY, which moves currentPage, and SKIP_BESTIARY, which closes the panel or steps
// back; DrawPage then copies the page into the widgets that are set. The two operations call each
// other, and the string isSkipped decides which way a skip goes. UPDATE_BESTIARY clears it before
// calling SKIP_BESTIARY, which selects the closing branch and keeps the two from calling each
// other endlessly.
void Buttons::Describe(FieldList<Buttons>& t) { t.Field("text", &Buttons::text).Field("color", &Buttons::color); }

void Page::Describe(FieldList<Page>& t) {
  t.Field("title", &Page::title)
      .Field("sprite", &Page::sprite)
      .Field("color", &Page::color)
      .Field("description", &Page::description)
      .Field("hasDetails", &Page::hasDetails)
      .Field("details", &Page::details)
      .Field("buttons", &Page::buttons);
}

void Tutorial::Describe(FieldList<Tutorial>& t) { t.Field("pages", &Tutorial::pages); }

void Bestiary::Describe(TypeBuilder<Bestiary>& t) {
  t.Field("tutorial", &Bestiary::tutorial)
      .Field("bestiary", &Bestiary::bestiary)
      .Field("isBasicTutorial", &Bestiary::isBasicTutorial)
      .Field("titleText", &Bestiary::titleText)
      .Field("descText", &Bestiary::descText)
      .Field("sprite", &Bestiary::sprite)
      .Field("pageText", &Bestiary::pageText)
      .Field("backBtn", &Bestiary::backBtn)
      .Field("backBtnText", &Bestiary::backBtnText)
      .Field("nextBtn", &Bestiary::nextBtn)
      .Field("nextBtnText", &Bestiary::nextBtnText)
      .Field("currentPage", &Bestiary::currentPage)
      .Field("detailsText", &Bestiary::detailsText)
      .Field("detailsPanel", &Bestiary::detailsPanel)
      .Field("detailsButton", &Bestiary::detailsButton)
      .Field("inGameTutorial", &Bestiary::inGameTutorial)
      .Field("isSkipped", &Bestiary::isSkipped)
      .Operation("UPDATE_BESTIARY", &Bestiary::UPDATE_BESTIARY)
      .Operation("SKIP_BESTIARY", &Bestiary::SKIP_BESTIARY);
}
ZIRH_REGISTER_COMPONENT(Bestiary, Component)

// A panel is drawn as it is shown, not a frame later: the reader never sees empty captions.
void Bestiary::OnEnable() {
  if (!isBasicTutorial) DrawPage(currentPage);
}

void Bestiary::OnFirstFrame() {
  if (!isBasicTutorial) DrawPage(currentPage);
}

void Bestiary::UPDATE_BESTIARY(int var) {
  // Closed on each turn, so the details of the page being left do not stay open over the next one.
  if (detailsPanel) detailsPanel->SetActive(false);
  const std::string wasSkipped = isSkipped;
  currentPage += var;
  // A plain viewer has no page past its last one to go to, and its skip does not close it.
  if (isBasicTutorial && currentPage >= pageCount()) currentPage = pageCount() - 1;
  // Going back from the first page after a page was turned counts as a skip. The page is reset
  // first, so the steps below see a valid index.
  if (wasSkipped == "false" && currentPage == -1) {
    currentPage = 0;
    isSkipped = "";
    SKIP_BESTIARY();
  }
  if (currentPage == pageCount() && inGameTutorial) RaiseMissionText();
  if (currentPage < 0) currentPage = 0;
  // With 3 pages, a step from index 2 gives 3 and closes the panel. An empty list is left out, as
  // index 0 would already count as past its end.
  if (currentPage > pageCount() - 1 && pageCount() > 0) {
    isSkipped = "";
    SKIP_BESTIARY();
  }
  DrawPage(currentPage);
  isSkipped = "false";
}

void Bestiary::SKIP_BESTIARY() {
  // In the third state, "true", neither branch runs and the press does nothing.
  if (isSkipped == "") {
    if (!isBasicTutorial) {
      currentPage = 0;
      if (bestiary) bestiary->SetActive(false);
      // Puts the first page in place for the next opening and leaves the counter text as it is.
      DrawPage(0, false);
    }
    if (inGameTutorial) RaiseMissionText();
    if (!isBasicTutorial) isSkipped = "true";
  } else if (isSkipped == "false") {
    UPDATE_BESTIARY(-1);
  }
}

void Bestiary::DrawPage(int index, bool withCounter) {
  // An index outside the list, which includes any index into an empty one, leaves the widgets
  // untouched.
  if (index < 0 || index >= pageCount()) return;
  const Page& page = tutorial.pages[static_cast<size_t>(index)];
  if (titleText) titleText->text = page.title;
  if (descText) descText->text = page.description;
  if (detailsText) detailsText->text = page.details;
  if (sprite) {
    sprite->sprite = page.sprite;
    sprite->color = page.color;
  }
  if (withCounter && pageText) pageText->text = std::to_string(index + 1) + " / " + std::to_string(pageCount());
  auto label = [&](size_t i, Image* button, Text* caption) {
    // A page that lists fewer buttons keeps the caption and colour drawn before it.
    if (i >= page.buttons.size()) return;
    if (caption) caption->text = page.buttons[i].text;
    if (button) button->color = page.buttons[i].color;
  };
  label(0, backBtn.get(), backBtnText.get());
  label(1, nextBtn.get(), nextBtnText.get());
  if (detailsButton) detailsButton->gameObject().SetActive(page.hasDetails);
}

void Bestiary::RaiseMissionText() {
  // Calling an empty std::function throws, so the callback is tested as well as the service.
  if (auto* end = world().FindService<TutorialEnd>(); end && end->raiseMissionText) end->raiseMissionText();
}

}  // namespace zirh
