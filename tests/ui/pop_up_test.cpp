// The pop-up messages: every message of the catalogue by its operation, colours, replacement,
// the close button and the overlays.
#include "ui/pop_up.h"

#include "game/game_fixture.h"
#include "platform/widgets/button.h"
#include "platform/widgets/screen_widgets.h"
#include "platform/widgets/text.h"
#include "ui/sound_manager.h"

namespace zirh::test {

// Runs the pop-up inside a started scene and reads the outcome off live objects: the window, its
// texts and colours, the notification sound and the trace of events. Each test calls Start first,
// then fires operations either by name through Call and the type's operation table, or as direct
// methods of PopUp. The fixture looks the pop-up and the sound up anew on every use instead of
// caching them, so the helpers also serve a test that changes the scene.
struct PopUpTest : GameFixture {
  PopUp* popUp() { return PopUp::Instance(*world); }
  // Calls an operation by name, as a button of the menus does.
  void Call(const std::string& operation) {
    const MethodInfo* op = popUp()->Type().FindOperation(operation);
    // A failed ASSERT in a void helper leaves only Call, not the calling test, so the checks after
    // the call still run. The streamed name tells which operation was missing.
    ASSERT_NE(op, nullptr) << operation;
    std::string error;
    // Invoked with an empty argument list, so Call suits operations that take no parameters.
    EXPECT_TRUE(op->invoke(*popUp(), {}, error)) << error;
  }
  // Gives null when the sound list has no entry of that name. The pointer is borrowed from the
  // Sound entry and must not be deleted.
  AudioSource* Notification() {
    for (Sound& s : SoundManager::Instance(*world)->sounds)
      if (s.name == "Notification") return s.source.get();
    return nullptr;
  }
};

TEST_F(PopUpTest, EveryMessageShowsItsOwnTextsWithTamamAndTheNotification) {
  Start("SampleScene");
  // The 28 messages of the game's menus and matches, and 12 for the room server's refusals.
  EXPECT_EQ(PopUp::Messages().size(), 40u);
  for (const PopUpMessage& m : PopUp::Messages()) {
    // Silencing the sound and hiding the window first makes every pass prove its own message.
    // Otherwise the state left by the previous message would satisfy both checks even if this
    // operation did nothing.
    Notification()->Stop();
    popUp()->popUpWindow->SetActive(false);
    Call(m.operation);
    EXPECT_TRUE(popUp()->popUpWindow->activeSelf()) << m.operation;
    EXPECT_EQ(popUp()->title->text, m.title) << m.operation;
    EXPECT_EQ(popUp()->description->text, m.description) << m.operation;
    EXPECT_EQ(popUp()->button->text, "Tamam") << m.operation;
    // Only the title may be red; description and button text stay in the pop-up's own black. The
    // check is against the component's fields, while TitlesAndColoursFollowTheCatalogue pins the
    // actual numbers.
    EXPECT_EQ(popUp()->title->color, m.redTitle ? popUp()->red : popUp()->black) << m.operation;
    EXPECT_EQ(popUp()->description->color, popUp()->black) << m.operation;
    EXPECT_EQ(popUp()->button->color, popUp()->black) << m.operation;
    EXPECT_TRUE(Notification()->isPlaying()) << m.operation;
  }
}

TEST_F(PopUpTest, EveryMessageIsTracedByNameAndTitleAndItsButtonTakesAClick) {
  Start("SampleScene");
  for (const PopUpMessage& m : PopUp::Messages()) {
    // Cleared per message, so a size of 1 below means exactly one event per operation.
    trace.clear();
    Call(m.operation);
    ASSERT_EQ(trace.size(), 1u) << m.operation;
    // Whole objects are compared, so a missing, changed or additional key fails the test.
    EXPECT_EQ(trace[0], (nlohmann::json{{"event", "popup"}, {"name", m.operation}, {"title", m.title}, {"t", 0.0}}));
  }
  world->Frame(0.02f);
  std::string error;
  std::optional<ScreenWidget> ok = ScreenWidgets(*world).Find("Tamam", error);
  ASSERT_TRUE(ok) << error;
  // The search goes by the visible text, yet the widget it returns is the Button on the parent of
  // that text object.
  EXPECT_EQ(ok->widget, popUp()->button->gameObject().transform().parent()->gameObject().GetComponent<Button>());
}

TEST_F(PopUpTest, TitlesAndColoursFollowTheCatalogue) {
  Start("SampleScene");
  // Written as 50 / 255 (about 0.196) rather than as a rounded decimal, because the colours are
  // compared with EXPECT_EQ.
  const Color red{1, 0, 0, 1}, dark{50 / 255.0f, 50 / 255.0f, 50 / 255.0f, 1};
  struct Case {
    const char* operation;
    const char* title;
    Color titleColor;
    const char* description;
  } cases[] = {
      {"CloudError", "Hata", red, "Bir hata oluştu. Lütfen tekrar deneyin."},
      {"RoomAlreadyStarted", "Hata", dark, "Bu oda çoktan başladı."},  // the one dark "Hata"
      {"NotEnoughMoney", "Satın Alma", dark, "Yeterli paran yok. Düşman öldürerek para kazanabilirsin."},
      {"ConnectionLost_", "Uyarı", dark, "Bağlantı koptu. Lütfen oyunu yeniden başlatın."},
      {"SET_Effects", "Bilgi", dark,
       "Vinyet: Ekran kenarlarını karartır.\nRenk Sapmaları: Ekran kenarlarına 3 boyutlu hissi verir.\nBozukluk: "
       "Ekranın ortasına küçük bir yakınlaştırma yapar."},
  };
  // Nothing is reset between cases, so each message has to overwrite the colour left by the one
  // before: the red of CloudError must give way to the dark title of RoomAlreadyStarted.
  for (auto& c : cases) {
    Call(c.operation);
    EXPECT_EQ(popUp()->title->text, c.title) << c.operation;
    EXPECT_EQ(popUp()->title->color, c.titleColor) << c.operation;
    EXPECT_EQ(popUp()->description->text, c.description) << c.operation;
  }
}

TEST_F(PopUpTest, SecondMessageReplacesTheFirstAndTheButtonClosesIt) {
  Start("War");
  popUp()->WrongPassword();
  popUp()->DataSaved();
  EXPECT_EQ(popUp()->title->text, "Bilgi");
  // The second message has to set its own title colour too, not just the texts.
  EXPECT_EQ(popUp()->title->color, popUp()->black);
  EXPECT_EQ(popUp()->description->text, "Veriler başarıyla kaydedildi.");
  world->Frame(0.02f);
  popUp()->button->gameObject().transform().parent()->gameObject().GetComponent<Button>()->Click();
  EXPECT_FALSE(popUp()->popUpWindow->activeSelf());
  ExpectNoErrors();
}

TEST_F(PopUpTest, OverlaysShowAndHide) {
  Start("SampleScene");
  EXPECT_FALSE(popUp()->waitScreen->activeSelf());
  popUp()->WaitScreen(true);
  EXPECT_TRUE(popUp()->waitScreen->activeSelf());
  popUp()->WaitScreen(false);
  EXPECT_FALSE(popUp()->waitScreen->activeSelf());
  popUp()->ConnectionLostScreen(true);
  EXPECT_TRUE(popUp()->connectionLostScreen->activeSelf());
  world->Frame(0.02f);
  // This overlay is closed through its own button, unlike the wait screen, which the test closes
  // by passing false.
  popUp()->connectionLostScreen->transform().Find("Button")->gameObject().GetComponent<Button>()->Click();
  EXPECT_FALSE(popUp()->connectionLostScreen->activeSelf());
  ExpectNoErrors();
}

// Every way a room connection can end: the message the player gets, or none where the game
// ended it itself or answers it with a menu (another version: the version gate).
TEST_F(PopUpTest, EveryDisconnectCauseHasItsMessageOrNone) {
  Start("War");
  const std::pair<DisconnectCause, const char*> cases[] = {
      {DisconnectCause::None, ""},
      {DisconnectCause::MaxCcuReached, "ServerIsFull"},
      {DisconnectCause::InvalidVersion, ""},
      {DisconnectCause::InvalidNickName, "BadNick"},
      {DisconnectCause::ProtocolError, "ProtocolError"},
      {DisconnectCause::ServerShutdown, "ServerShutdown"},
      {DisconnectCause::DisconnectByClientLogic, ""},
      {DisconnectCause::ClientTimeout, "ConnectionLost"},
      {DisconnectCause::ExceptionOnConnect, "ServerUnreachable"},
      {DisconnectCause::TooManyConnections, "TooManyConnections"},
      {DisconnectCause::HelloTimeout, "HelloTimeout"},
      {DisconnectCause::TooSlow, "TooSlow"},
  };
  for (auto [cause, name] : cases) {
    // Without this, a silent cause would read the name of the one before: InvalidVersion would
    // report ServerIsFull instead of nothing.
    trace.clear();
    popUp()->RoomDisconnected(cause);
    // back() on an empty trace is undefined, so no event is turned into "", the same value the
    // table uses for causes without a message.
    const std::string shown = trace.empty() ? "" : trace.back()["name"].get<std::string>();
    EXPECT_EQ(shown, name) << DisconnectCauseName(cause);
  }
  // A refused join names its reason; a refusal the player cannot act on shows nothing.
  EXPECT_TRUE(popUp()->RoomRequestRefused(static_cast<int>(RoomErrorCode::RoomClosed)));
  EXPECT_EQ(trace.back()["name"], "RoomAlreadyStarted");
  EXPECT_TRUE(popUp()->RoomRequestRefused(static_cast<int>(RoomErrorCode::RoomFull)));
  EXPECT_EQ(trace.back()["name"], "RoomFull");
  // RoomFull is still in the trace here; it has to go before emptiness can show that the refusal
  // added nothing.
  trace.clear();
  EXPECT_FALSE(popUp()->RoomRequestRefused(static_cast<int>(RoomErrorCode::OperationNotAllowed)));
  EXPECT_TRUE(trace.empty());
}

TEST_F(PopUpTest, MapsOwnPersistentRootKeepsTheFirstPopUp) {
  Start("SampleScene");
  PopUp* first = popUp();
  world->LoadSceneNow("War");
  world->Frame(0.02f);
  // Compares addresses: the pop-up of the first scene must survive the load and still be the one
  // Instance returns.
  EXPECT_EQ(popUp(), first);
}

}  // namespace zirh::test
