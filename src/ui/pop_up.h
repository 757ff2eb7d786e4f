// PopUp: the game's modal messages (one window with a title, a description and a button) and
// the two full-screen overlays, the wait screen and the connection-lost screen. Every message is
// one named operation with fixed texts and colours; callers only name the message.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "platform/net/room_types.h"
#include "platform/scene/component.h"
#include "platform/scene/math.h"
#include "platform/scene/type_info.h"

namespace zirh {

class Text;
class PopUp;

// One entry of the catalogue: the operation that shows it and its texts.
struct PopUpMessage {
  void (PopUp::*show)();
  const char* operation;
  const char* title;
  bool redTitle;  // error titles are red; the rest use the normal dark colour
  const char* description;
};

class PopUp : public Component {
  ZIRH_COMPONENT(PopUp)
 public:
  static PopUp* Instance(World& world);
  // Every message of the game, in catalogue order.
  static std::span<const PopUpMessage> Messages();

  Ref<GameObject> popUpWindow;
  Ref<GameObject> waitScreen;
  Ref<GameObject> connectionLostScreen;
  Ref<Text> title, description, button;
  Color black = Color::FromHex(0x323232);  // red 50, green 50, blue 50, opaque
  Color red = Color::FromHex(0xFF0000);

  // Shows the window with these texts and colours, replacing a message already shown.
  void SetPopUp(std::string _title, Color titleColor, std::string _description, Color descriptionColor,
                std::string _button, Color buttonColor);
  void WaitScreen(bool var);
  void ConnectionLostScreen(bool var);

  void UserTaken();
  void NoConnection();
  void ConnectionLost();
  void ShortEmail();
  void CloudError();
  void AccountCreated();
  void CouldntCreateRoom();
  void RoomAlreadyStarted();
  void ServerIsFull();
  void SET_Graphics();
  void SET_Music();
  void SET_Effects();
  void UserNotFound();
  void MissingEmail();
  void NotEnoughMoney();
  void MissingUsername();
  void EmailAlreadyInUse();
  void UsernameCouldntSet();
  void DataSaved();
  void WeakPassword();
  void InvalidEmail();
  void WrongPassword();
  void MissingPassword();
  void BoughtTank();
  void BoughtBullet();
  void OpTank();
  void EnemyTank();
  void ConnectionLost_();

  // The room server's refusals and lost connections, told to the player.
  void TooManyConnections();
  void HelloTimeout();
  void TooSlow();
  void RateLimited();
  void TooManySpawns();
  void ServerShutdown();
  void ServerUnreachable();
  void BadNick();
  void ProtocolError();
  void RoomFull();
  void RoomNotFound();
  void CouldntJoinRoom();

  // The message for why the room connection ended; none for a disconnection the game asked for
  // or one the menu answers itself (another version: the version gate).
  void RoomDisconnected(DisconnectCause cause);
  // The message for a refused room request (RoomErrorCode); false when it has none.
  bool RoomRequestRefused(int code);

 protected:
  void OnCreate() override;

 private:
  void Show(void (PopUp::*message)());
  // As Show, but not again while the window already shows it (the server repeats some notices).
  void ShowOnce(void (PopUp::*message)());
};

}  // namespace zirh
