// The pop-up messages, their catalogue and the overlays.
#include "ui/pop_up.h"

#include <nlohmann/json.hpp>

#include "platform/scene/type_builder.h"
#include "platform/scene/world.h"
#include "platform/widgets/text.h"
#include "ui/sound_manager.h"

namespace zirh {

namespace {
// Names for the redTitle column of the table. The flag is chosen row by row and does not follow
// from the title: RoomFull is headed "Hata" like the red ones, yet its title is black. The colours
// themselves are the component's red and black fields.
constexpr bool kRed = true, kBlack = false;

// Each row ties a PopUp method to its operation name, title, title colour and text. The method's
// address is the key: Show and ShowOnce search for it, so a method without a row here shows
// nothing. A new message needs a row here and a method at the end of the file that passes its own
// address. Were a method listed twice, Show would use the first row.
const PopUpMessage kMessages[] = {
    {&PopUp::UserTaken, "UserTaken", "Hata", kRed, "Bu isim kullanılıyor. Başka bir isim seçin."},
    {&PopUp::NoConnection, "NoConnection", "Hata", kRed,
     "İnternet bağlantısı yok. Lütfen internete bağlanıp oyunu yeniden başlatın. İnternet bağlantınız yoksa "
     "çevrimdışı oynayabilirsiniz."},
    {&PopUp::ConnectionLost, "ConnectionLost", "Hata", kRed, "Bağlantı koptu. Lütfen oyunu kapatıp tekrar açmayı deneyin."},
    {&PopUp::ShortEmail, "ShortEmail", "Hata", kRed, "E-posta çok kısa."},
    {&PopUp::CloudError, "CloudError", "Hata", kRed, "Bir hata oluştu. Lütfen tekrar deneyin."},
    {&PopUp::AccountCreated, "AccountCreated", "Bilgi", kBlack,
     "Yeni hesabın oluşturuldu! Şimdi markete gir ve ilk tankını seç. Seçiminden sonraki tanklar için para "
     "biriktirmen gerekecek. Seçimini iyi yap."},
    {&PopUp::CouldntCreateRoom, "CouldntCreateRoom", "Hata", kRed,
     "Oda oluşturulamadı. Lütfen kullanılmayan bir oda adı girin veya bağlantınızı kontrol edin."},
    {&PopUp::RoomAlreadyStarted, "RoomAlreadyStarted", "Hata", kBlack, "Bu oda çoktan başladı."},
    {&PopUp::ServerIsFull, "ServerIsFull", "Bilgi", kBlack,
     "Sunucular şuan da dolu. Lütfen birkaç dakika sonra tekrar deneyin. Sunucular doluyken çevrimdışı "
     "oynayabilirsiniz."},
    {&PopUp::SET_Graphics, "SET_Graphics", "Bilgi", kBlack,
     "Daha güzel görüntü için grafikleri arttır. Performans düşüşü yaşıyorsan grafikleri düşürebilirsin."},
    {&PopUp::SET_Music, "SET_Music", "Bilgi", kBlack, "Müzik ses seviyesini ayarlar."},
    {&PopUp::SET_Effects, "SET_Effects", "Bilgi", kBlack,
     "Vinyet: Ekran kenarlarını karartır.\nRenk Sapmaları: Ekran kenarlarına 3 boyutlu hissi verir.\nBozukluk: "
     "Ekranın ortasına küçük bir yakınlaştırma yapar."},
    {&PopUp::UserNotFound, "UserNotFound", "Hata", kRed, "Böyle bir hesap bulunamadı."},
    {&PopUp::MissingEmail, "MissingEmail", "Hata", kRed, "E-Posta gerekli."},
    {&PopUp::NotEnoughMoney, "NotEnoughMoney", "Satın Alma", kBlack,
     "Yeterli paran yok. Düşman öldürerek para kazanabilirsin."},
    {&PopUp::MissingUsername, "MissingUsername", "Hata", kRed, "Kullanıcı adı gerekli."},
    {&PopUp::EmailAlreadyInUse, "EmailAlreadyInUse", "Hata", kRed, "E-Posta zaten kullanılıyor."},
    {&PopUp::UsernameCouldntSet, "UsernameCouldntSet", "Hata", kRed, "Username couldnt not set."},
    {&PopUp::DataSaved, "DataSaved", "Bilgi", kBlack, "Veriler başarıyla kaydedildi."},
    {&PopUp::WeakPassword, "WeakPassword", "Hata", kRed, "Şifre zayıf."},
    {&PopUp::InvalidEmail, "InvalidEmail", "Hata", kRed, "E-Posta geçersiz."},
    {&PopUp::WrongPassword, "WrongPassword", "Hata", kRed, "Şifre yanlış."},
    {&PopUp::MissingPassword, "MissingPassword", "Hata", kRed, "Şifre gerekiyor."},
    {&PopUp::BoughtTank, "BoughtTank", "Bilgi", kBlack, "Tankı satın aldın! Artık garajından tankını seçebilirsin."},
    {&PopUp::BoughtBullet, "BoughtBullet", "Bilgi", kBlack,
     "Mermiyi satın aldın! Artık garajından mermi türünü seçebilirsin."},
    {&PopUp::OpTank, "OpTank", "Bilgi", kBlack, "Bu tank yakında oyuna eklenecek. Şuan satın alınamaz."},
    {&PopUp::EnemyTank, "EnemyTank", "Bilgi", kBlack,
     "Düşman Tankı yakında oyuncular tarafından kullanılabilir olacak. Şuan satın alınamaz."},
    {&PopUp::ConnectionLost_, "ConnectionLost_", "Uyarı", kBlack, "Bağlantı koptu. Lütfen oyunu yeniden başlatın."},
    {&PopUp::TooManyConnections, "TooManyConnections", "Bilgi", kBlack,
     "Bu bağlantı adresinden sunucuya çok fazla oyuncu bağlı. Lütfen birkaç dakika sonra tekrar deneyin. Bu arada "
     "çevrimdışı oynayabilirsiniz."},
    {&PopUp::HelloTimeout, "HelloTimeout", "Hata", kRed,
     "Sunucuyla bağlantı zamanında kurulamadı. Lütfen bağlantınızı kontrol edip tekrar deneyin."},
    {&PopUp::TooSlow, "TooSlow", "Hata", kRed,
     "Bağlantın oyunun hızına yetişemediği için sunucudan çıkarıldın. Lütfen bağlantını kontrol edip tekrar dene."},
    {&PopUp::RateLimited, "RateLimited", "Uyarı", kBlack,
     "Çok hızlı işlem yapıyorsun. Bazı hareketlerin sunucuya ulaşmadı; lütfen biraz yavaşla."},
    {&PopUp::TooManySpawns, "TooManySpawns", "Uyarı", kBlack, "Bu odada çok fazla nesnen var. Yenileri oluşturulamadı."},
    {&PopUp::ServerShutdown, "ServerShutdown", "Bilgi", kBlack,
     "Sunucu kapatıldı. Lütfen birkaç dakika sonra tekrar deneyin. Bu arada çevrimdışı oynayabilirsiniz."},
    {&PopUp::ServerUnreachable, "ServerUnreachable", "Hata", kRed,
     "Sunucuya ulaşılamadı. Lütfen bağlantınızı kontrol edin veya çevrimdışı oynayın."},
    {&PopUp::BadNick, "BadNick", "Hata", kRed,
     "Kullanıcı adın sunucu tarafından kabul edilmedi. Lütfen başka bir kullanıcı adı seçin."},
    {&PopUp::ProtocolError, "ProtocolError", "Hata", kRed,
     "Sunucuyla iletişimde bir hata oluştu. Lütfen oyunu güncelleyip yeniden başlatın."},
    {&PopUp::RoomFull, "RoomFull", "Hata", kBlack, "Bu oda dolu."},
    {&PopUp::RoomNotFound, "RoomNotFound", "Hata", kBlack, "Bu oda artık yok."},
    {&PopUp::CouldntJoinRoom, "CouldntJoinRoom", "Hata", kRed, "Odaya katılınamadı. Lütfen tekrar deneyin."},
};
}  // namespace

// The table is private to this file, so this is how other code reads it. It is static, so the span
// stays valid as long as the program runs.
std::span<const PopUpMessage> PopUp::Messages() { return kMessages; }

void PopUp::Describe(TypeBuilder<PopUp>& t) {
  t.Field("popUpWindow", &PopUp::popUpWindow)
      .Field("waitScreen", &PopUp::waitScreen)
      .Field("connectionLostScreen", &PopUp::connectionLostScreen)
      .Field("title", &PopUp::title)
      .Field("description", &PopUp::description)
      .Field("button", &PopUp::button)
      .Field("black", &PopUp::black)
      .Field("red", &PopUp::red)
      .Operation("WaitScreen", &PopUp::WaitScreen)
      .Operation("ConnectionLostScreen", &PopUp::ConnectionLostScreen);
  // Taken from the table, so a new row becomes an operation without another line here. The name
  // given is the same one that Show writes to the trace.
  for (const PopUpMessage& m : kMessages) t.Operation(m.operation, m.show);
}
ZIRH_REGISTER_COMPONENT(PopUp, Component)

PopUp* PopUp::Instance(World& world) { return world.GetInstance<PopUp>(); }

// The first pop-up component stays the instance; a later one does not replace it.
void PopUp::OnCreate() {
  if (!Instance(world())) world().SetInstance(this);
}

// There is one window and no queue, so a new message overwrites the one on display. Each part is
// tested on its own, and a missing one leaves the others working. The underscores keep the
// parameters apart from the fields title, description and button, which are the text widgets being
// filled.
void PopUp::SetPopUp(std::string _title, Color titleColor, std::string _description, Color descriptionColor,
                     std::string _button, Color buttonColor) {
  // Sounds on every call, even when the window is already open; ShowOnce exists to avoid that for
  // repeats.
  if (SoundManager* sound = SoundManager::Instance(world())) sound->Play("Notification");
  if (popUpWindow) popUpWindow->SetActive(true);
  if (title) {
    title->text = std::move(_title);
    title->color = titleColor;
  }
  if (description) {
    description->text = std::move(_description);
    description->color = descriptionColor;
  }
  // This is the button's label, not the button's behaviour; nothing here decides what a press
  // does.
  if (button) {
    button->text = std::move(_button);
    button->color = buttonColor;
  }
}

// The trace has to come before SetActive: it compares the wanted state with the old one, and
// afterwards the two would already agree and nothing would be traced. Asking for the state the
// screen is already in leaves no trace, and neither does a missing screen.
void PopUp::WaitScreen(bool var) {
  if (!waitScreen) return;
  // Traced as it comes and goes, so a script can wait for the screen it would click under.
  if (waitScreen->activeSelf() != var) world().Trace({{"event", "wait"}, {"shown", var}});
  waitScreen->SetActive(var);
}

// Unlike WaitScreen, this leaves no trace of the change.
void PopUp::ConnectionLostScreen(bool var) {
  if (connectionLostScreen) connectionLostScreen->SetActive(var);
}

// Finds the row whose method has the given address and fills the window from it. The row's method
// is only compared, never called: each message method itself calls Show, so calling it from here
// would recurse without end. An address with no row leaves the window, the sound and the trace
// untouched.
void PopUp::Show(void (PopUp::*message)()) {
  for (const PopUpMessage& m : kMessages)
    if (m.show == message) {
      world().Trace({{"event", "popup"}, {"name", m.operation}, {"title", m.title}});
      // Only the title's colour varies; the text and the button label are black for each message.
      // For ShortEmail this gives a red "Hata", its text in black and a black "Tamam".
      return SetPopUp(m.title, m.redTitle ? red : black, m.description, black, "Tamam", black);
    }
}

// Does nothing, with no sound and no trace, while the same message is still on display. Which
// message is up is not recorded, so it is told by the text in the description widget. Once the
// window is closed, or another message has taken its place, the message is shown again. Without a
// window or a description widget the test cannot succeed, and each call goes on to Show.
void PopUp::ShowOnce(void (PopUp::*message)()) {
  for (const PopUpMessage& m : kMessages)
    if (m.show == message && popUpWindow && popUpWindow->activeSelf() && description && description->text == m.description)
      return;
  Show(message);
}

// Turns the cause of a lost or failed connection into the message for the player. There is no
// default case, so a compiler that checks switches over enums can point out a cause added later
// without a decision here.
void PopUp::RoomDisconnected(DisconnectCause cause) {
  switch (cause) {
    case DisconnectCause::MaxCcuReached: return ServerIsFull();
    case DisconnectCause::TooManyConnections: return TooManyConnections();
    case DisconnectCause::HelloTimeout: return HelloTimeout();
    case DisconnectCause::TooSlow: return TooSlow();
    case DisconnectCause::ServerShutdown: return ServerShutdown();
    // This is ConnectionLost, with its red title, and not ConnectionLost_, which has another title
    // and text.
    case DisconnectCause::ClientTimeout: return ConnectionLost();
    case DisconnectCause::ExceptionOnConnect: return ServerUnreachable();
    case DisconnectCause::InvalidNickName: return BadNick();
    case DisconnectCause::ProtocolError: return ProtocolError();
    // These three show nothing.
    case DisconnectCause::InvalidVersion:
    case DisconnectCause::DisconnectByClientLogic:
    case DisconnectCause::None: return;
  }
}

// Returns true when the code had a message here, and false when it did not, so the caller can tell
// that the player has been shown nothing.
bool PopUp::RoomRequestRefused(int code) {
  switch (static_cast<RoomErrorCode>(code)) {
    case RoomErrorCode::RoomClosed: RoomAlreadyStarted(); return true;
    case RoomErrorCode::RoomFull: RoomFull(); return true;
    case RoomErrorCode::RoomNotFound: RoomNotFound(); return true;
    // This and the next go through ShowOnce, so a run of refusals while the message is still open
    // does not sound and trace again for each one.
    case RoomErrorCode::TooManySpawns: ShowOnce(&PopUp::TooManySpawns); return true;
    case RoomErrorCode::RateLimited: ShowOnce(&PopUp::RateLimited); return true;
    default: return false;
  }
}

// From here on each method passes its own address, which is its key in kMessages; passing
// another's would show that one's text. They take no arguments and return nothing, so the table
// can hold them all as one pointer type and Describe can register them in a loop.
void PopUp::UserTaken() { Show(&PopUp::UserTaken); }
void PopUp::NoConnection() { Show(&PopUp::NoConnection); }
void PopUp::ConnectionLost() { Show(&PopUp::ConnectionLost); }
void PopUp::ShortEmail() { Show(&PopUp::ShortEmail); }
void PopUp::CloudError() { Show(&PopUp::CloudError); }
void PopUp::AccountCreated() { Show(&PopUp::AccountCreated); }
void PopUp::CouldntCreateRoom() { Show(&PopUp::CouldntCreateRoom); }
void PopUp::RoomAlreadyStarted() { Show(&PopUp::RoomAlreadyStarted); }
void PopUp::ServerIsFull() { Show(&PopUp::ServerIsFull); }
// This and the next two explain a setting to the player; they change none.
void PopUp::SET_Graphics() { Show(&PopUp::SET_Graphics); }
void PopUp::SET_Music() { Show(&PopUp::SET_Music); }
void PopUp::SET_Effects() { Show(&PopUp::SET_Effects); }
void PopUp::UserNotFound() { Show(&PopUp::UserNotFound); }
void PopUp::MissingEmail() { Show(&PopUp::MissingEmail); }
void PopUp::NotEnoughMoney() { Show(&PopUp::NotEnoughMoney); }
void PopUp::MissingUsername() { Show(&PopUp::MissingUsername); }
void PopUp::EmailAlreadyInUse() { Show(&PopUp::EmailAlreadyInUse); }
void PopUp::UsernameCouldntSet() { Show(&PopUp::UsernameCouldntSet); }
// Only tells the player; nothing is saved here.
void PopUp::DataSaved() { Show(&PopUp::DataSaved); }
void PopUp::WeakPassword() { Show(&PopUp::WeakPassword); }
void PopUp::InvalidEmail() { Show(&PopUp::InvalidEmail); }
void PopUp::WrongPassword() { Show(&PopUp::WrongPassword); }
void PopUp::MissingPassword() { Show(&PopUp::MissingPassword); }
// The purchase is not made here, and the same goes for BoughtBullet: call them once it has gone
// through, as their texts say it has.
void PopUp::BoughtTank() { Show(&PopUp::BoughtTank); }
void PopUp::BoughtBullet() { Show(&PopUp::BoughtBullet); }
void PopUp::OpTank() { Show(&PopUp::OpTank); }
void PopUp::EnemyTank() { Show(&PopUp::EnemyTank); }
void PopUp::ConnectionLost_() { Show(&PopUp::ConnectionLost_); }
void PopUp::TooManyConnections() { Show(&PopUp::TooManyConnections); }
void PopUp::HelloTimeout() { Show(&PopUp::HelloTimeout); }
void PopUp::TooSlow() { Show(&PopUp::TooSlow); }
// Called directly, this opens the window and sounds each time; RoomRequestRefused uses ShowOnce
// with the same address instead.
void PopUp::RateLimited() { Show(&PopUp::RateLimited); }
void PopUp::TooManySpawns() { Show(&PopUp::TooManySpawns); }
void PopUp::ServerShutdown() { Show(&PopUp::ServerShutdown); }
void PopUp::ServerUnreachable() { Show(&PopUp::ServerUnreachable); }
void PopUp::BadNick() { Show(&PopUp::BadNick); }
void PopUp::ProtocolError() { Show(&PopUp::ProtocolError); }
void PopUp::RoomFull() { Show(&PopUp::RoomFull); }
void PopUp::RoomNotFound() { Show(&PopUp::RoomNotFound); }
void PopUp::CouldntJoinRoom() { Show(&PopUp::CouldntJoinRoom); }

}  // namespace zirh
