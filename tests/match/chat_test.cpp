// The match chat: typed messages and the level and leaving announcements on every machine, the
// lines kept back, the chat window, and the short tail the small text shows.
#include "match/chat_tail.h"
#include "match/game_manager.h"

#include "game/game_fixture.h"
#include "multi/multi_fixture.h"
#include "platform/widgets/event_system.h"
#include "platform/widgets/input_field.h"
#include "platform/widgets/text.h"

namespace zirh::test {

struct ChatTest : MultiFixture {
  Machine* a = nullptr;
  Machine* b = nullptr;
  void SetUp() override {
    a = &Host("Oda", "SampleScene");
    b = &Guest("Kılıç Ağa");
    Step(3);
    ASSERT_EQ(b->world->activeSceneName(), "SampleScene");
  }
  static void Type(Machine& m, const std::string& text) { m.gm()->chatText->SetText(text); }
  // Both message texts of a machine must hold the same history.
  static std::string History(Machine& m) {
    EXPECT_EQ(m.gm()->chatField->text, m.gm()->tinyChatField->text) << m.world->name();
    return m.gm()->chatField->text;
  }
};

TEST_F(ChatTest, MessageReachesEveryChatSenderIncludedAndEmptiesTheInput) {
  Type(*b, "Selam, <b>nasılsınız</b>? Çığ öncesi ışık!");
  b->gm()->SendMessage();
  const std::string line = "\n<color=#dcdde1>Kılıç Ağa</color>: Selam, <b>nasılsınız</b>? Çığ öncesi ışık!";
  EXPECT_EQ(History(*b), line);  // the sender's own copy at once
  EXPECT_EQ(b->gm()->chatText->text, "");
  EXPECT_EQ(b->gm()->chatTextChild->text, "");
  Step(4);
  EXPECT_EQ(History(*a), line);
  Type(*a, "Tamam");
  a->gm()->SendMessage();
  Step(4);
  EXPECT_EQ(History(*b), line + "\n<color=#dcdde1>Ev Sahibi</color>: Tamam");  // appended, never replaced
}

TEST_F(ChatTest, LinesStartingWithSlashOrSpaceAndEmptyLinesAreKeptBack) {
  for (const char* typed : {"/kick Ali", " merhaba", ""}) {
    Type(*a, typed);
    a->gm()->SendMessage();
    EXPECT_EQ(a->gm()->chatText->text, typed) << "'" << typed << "' stays in the input";
  }
  Step(4);
  EXPECT_EQ(History(*a), "");
  EXPECT_EQ(History(*b), "");
}

// A bot order typed into the chat becomes this machine's order, shown on its bot-order control;
// it is not chat, and the other machine's order stays its own.
TEST_F(ChatTest, TypedBotOrdersGoToThisMachinesBotNotToTheChat) {
  struct Case {
    const char* typed;
    const char* order;
  };
  for (Case c : {Case{"Burda kal.", "Burda kal."}, Case{"  üsse GERİ dön ", "Üsse geri dön."}, Case{"/önden", "Önden git."},
                 Case{"/DÜŞ", "Düşman ara ve yok et."}, Case{"/takip", "Beni takip et."}}) {
    Type(*b, c.typed);
    b->gm()->SendMessage();
    EXPECT_EQ(b->gm()->botText, c.order) << c.typed;
    EXPECT_EQ(b->gm()->botOrderLabel->text, c.order) << c.typed;
    EXPECT_EQ(b->gm()->chatText->text, "") << c.typed;
  }
  // An unclear command (two orders end in "et") is kept back; a plain line that only begins an
  // order is chat.
  Type(*b, "/et");
  b->gm()->SendMessage();
  EXPECT_EQ(b->gm()->chatText->text, "/et");
  EXPECT_EQ(b->gm()->botText, "Beni takip et.");
  Type(*b, "takip");
  b->gm()->SendMessage();
  Step(4);
  EXPECT_EQ(History(*a), "\n<color=#dcdde1>Kılıç Ağa</color>: takip");
  EXPECT_EQ(a->gm()->botText, "Beni takip et.");
}

TEST_F(ChatTest, LevelUpReachesEveryoneAndLeavingOnlyTheOthers) {
  b->gm()->SendLvlUpMessage(5, 250);
  Step(4);
  const std::string level =
      "\n<color=#dcdde1><color=#4cd137>Kılıç Ağa</color><color=#FFC000> 5.</color> seviyeye ulaştı ve"
      "<color=#00C0FF> $250</color> kazandı!</color>";
  EXPECT_EQ(History(*a), level);
  EXPECT_EQ(History(*b), level);
  // Leaving is announced to the others only, by the leaving machine's match controller.
  a->gm()->PV->RPC(&GameManager::RPC_LeftMessage, RpcTarget::Others, a->room().NickName());
  Step(4);
  EXPECT_EQ(History(*b), level + "\n<color=#ff1100>Ev Sahibi oyundan ayrıldı.</color>");
  EXPECT_EQ(History(*a), level);
}

TEST_F(GameFixture, ChatButtonFlipsTheWindowAndItsInputFocus) {
  Start("War");
  world->RunFor(0.1);
  GameManager* g = gm();
  ASSERT_TRUE(g->chat && g->chatText);
  EXPECT_FALSE(g->chat->activeSelf());
  g->ToggleChat();
  EXPECT_TRUE(g->chatOpen);
  EXPECT_TRUE(g->chat->activeSelf());
  world->Frame(0.02f);
  EXPECT_TRUE(g->chatText->isFocused());  // typing goes into the chat at once
  g->ToggleChat();
  EXPECT_FALSE(g->chatOpen);
  EXPECT_FALSE(g->chat->activeSelf());
  EXPECT_FALSE(g->chatText->isFocused());
}

TEST_F(GameFixture, SmallChatShowsOnlyTheNewestLines) {
  struct Case {
    std::string text;
    int lines;
    std::string tail;
  } cases[] = {
      {"", 4, ""},
      {"\na", 4, "a"},
      {"\na\nb\nc", 2, "b\nc"},
      {"\na\nb\nc", 9, "a\nb\nc"},
      {"başlık\na", 4, "başlık\na"},  // a text that does not start with a break
      {"\na\nb", 0, ""},
  };
  for (auto& c : cases) EXPECT_EQ(ChatTail::Tail(c.text, c.lines), c.tail) << c.text << " / " << c.lines;

  Start("War");
  world->RunFor(0.1);
  for (int i = 1; i <= 6; ++i) gm()->RPC_SendMessage("Oyuncu", std::to_string(i));
  world->Frame(0.02f);
  auto* tiny = gm()->tinyChatField->gameObject().transform().parent()->gameObject().GetComponent<Text>();
  ASSERT_NE(tiny, nullptr);
  EXPECT_EQ(tiny->text,
            "<color=#dcdde1>Oyuncu</color>: 3\n<color=#dcdde1>Oyuncu</color>: 4\n"
            "<color=#dcdde1>Oyuncu</color>: 5\n<color=#dcdde1>Oyuncu</color>: 6");
}

}  // namespace zirh::test
