// Sign-in and registration in the real menu scene against the real backend: the pop-ups for bad
// input, the remembered sign-in across runs (in the test run's private keyring when it is there),
// and the username filter.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "account/account_manager.h"
#include "game/game_fixture.h"
#include "platform/cloud/cloud_services.h"
#include "platform/cloud/cloud_test_support.h"
#include "platform/store/memory_credential_store.h"
#include "platform/widgets/input_field.h"
#include "platform/widgets/text.h"
#include "platform/widgets/toggle.h"
#include "ui/pop_up.h"

namespace zirh::test {

namespace {

bool UnderKeyring() { return std::getenv("ZIRH_EXPECT_KEYRING") != nullptr; }

// A view of one memory store that outlives the runs, for machines without a keyring.
struct SharedStore : CredentialStore {
  MemoryCredentialStore* store;
  explicit SharedStore(MemoryCredentialStore* s) : store(s) {}
  bool IsProtected() const override { return false; }
  std::optional<std::string> Read(const std::string& e) override { return store->Read(e); }
  bool Write(const std::string& e, const std::string& s) override { return store->Write(e, s); }
  bool Erase(const std::string& e) override { return store->Erase(e); }
};

}  // namespace

struct AccountSignInTest : ::testing::Test {
  TestBackend backend{Engine::Sqlite};
  std::filesystem::path dir = std::filesystem::temp_directory_path() / ("zirh-sign-in-" + std::to_string(getpid()));
  MemoryCredentialStore memory;
  std::unique_ptr<World> world;

  void SetUp() override {
    ASSERT_TRUE(backend.Started());
    // Outside the keyring wrapper no desktop keyring may be touched.
    if (!UnderKeyring()) setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/zirh-test-bus", 1);
  }
  void TearDown() override {
    world.reset();
    std::filesystem::remove_all(dir);
  }
  // One run of the game's menu, on this device's settings and credentials (or, without
  // deviceStores, on whatever the world picks for itself).
  AccountManager& Run(int backendPort = 0, bool deviceStores = true) {
    world = std::make_unique<World>(ProjectContent(), 1, "machine");
    world->log().echo = false;
    CloudSettings settings;
    settings.backendUrl = "http://127.0.0.1:" + std::to_string(backendPort ? backendPort : backend.Port());
    settings.connectTimeoutSeconds = 2;
    CloudServices::Of(*world).Configure(settings);
    std::unique_ptr<CredentialStore> store =
        UnderKeyring() ? CredentialStore::Open(&world->log()) : std::make_unique<SharedStore>(&memory);
    if (deviceStores) world->Service<RememberedSignIn>(world->log(), dir / "settings.json", std::move(store));
    world->LoadSceneNow("SampleScene");
    world->Frame(0.02f);
    AccountManager& am = *AccountManager::Instance(*world);
    am.ConnectToCloud();
    Settle();
    return am;
  }
  // Frames until the flow started has ended: the wait screen it shows at once is gone again (the
  // menu's music keeps a sequence running, so the sequence count never reaches 0).
  void Settle() {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    GameObject* wait = PopUp::Instance(*world)->waitScreen.get();
    int quiet = 0;
    while (quiet < 5 && std::chrono::steady_clock::now() < deadline) {
      world->Frame(0.02f);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      quiet = wait->activeSelf() ? 0 : quiet + 1;
    }
  }
  std::string PopUpText() {
    PopUp* p = PopUp::Instance(*world);
    return p->popUpWindow->activeSelf() ? p->description->text : std::string();
  }
  void Register(AccountManager& am, const std::string& user, const std::string& email, const std::string& password) {
    am.usernameRegisterField->SetText(user);
    am.emailRegisterField->SetText(email);
    am.passwordRegisterField->SetText(password);
    am.RegisterButton();
    Settle();
  }
  void SignIn(AccountManager& am, const std::string& email, const std::string& password, bool remember) {
    am.emailLoginField->SetText(email);
    am.passwordLoginField->SetText(password);
    am.rememberToggle->SetIsOn(remember);
    am.LoginButton();
    Settle();
  }
  bool SignedIn() { return CloudServices::Of(*world).accounts().CurrentUser().has_value(); }
};

TEST_F(AccountSignInTest, BadInputGetsThePopUpOfItsKind) {
  AccountManager& am = Run();
  Register(am, "Ayse", "ayse@example.com", "correct-horse");
  ASSERT_TRUE(SignedIn()) << PopUpText();
  EXPECT_EQ(world->Find("DontDestroy/PopUp") != nullptr, true);
  struct Case {
    bool registering;
    const char *user, *email, *password, *shown;
  };
  const Case cases[] = {
      {false, "", "ayse@example.com", "wrong-horse", "Şifre yanlış."},
      {false, "", "nobody@example.com", "correct-horse", "Böyle bir hesap bulunamadı."},
      {false, "", "", "correct-horse", "E-Posta gerekli."},
      {true, "Ayse2", "ayse@example.com", "correct-horse", "E-Posta zaten kullanılıyor."},
      // Seven letters of two bytes each: short in characters, though 14 bytes long.
      {true, "Burak", "burak@example.com", "şşşşşşş", "Şifre zayıf."},
      {true, "", "burak@example.com", "correct-horse", "Kullanıcı adı gerekli."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    PopUp::Instance(*world)->popUpWindow->SetActive(false);
    if (c.registering) Register(am, c.user, c.email, c.password);
    else SignIn(am, c.email, c.password, false);
    EXPECT_EQ(PopUpText(), c.shown);
    EXPECT_FALSE(PopUp::Instance(*world)->waitScreen->activeSelf());
  }
  // Eight such letters are enough.
  Register(am, "Burak", "burak@example.com", "şşşşşşşş");
  EXPECT_TRUE(SignedIn()) << PopUpText();
}

TEST_F(AccountSignInTest, NoBackendGetsTheErrorPopUp) {
  AccountManager& am = Run(ClosedPort());
  SignIn(am, "ayse@example.com", "correct-horse", true);
  EXPECT_EQ(PopUpText(), "Bir hata oluştu. Lütfen tekrar deneyin.");
  EXPECT_FALSE(PopUp::Instance(*world)->waitScreen->activeSelf());
}

TEST_F(AccountSignInTest, RememberMeFillsTheFormOnTheNextRunUntilSignOut) {
  {
    AccountManager& am = Run();
    Register(am, "Ayse", "ayse@example.com", "correct-horse");
    ASSERT_TRUE(SignedIn()) << PopUpText();
    SignIn(am, "ayse@example.com", "correct-horse", true);
  }
  // The password never lands in the settings file.
  {
    std::ifstream file(dir / "settings.json");
    std::string all((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_EQ(all.find("correct-horse"), std::string::npos);
    EXPECT_NE(all.find("ayse@example.com"), std::string::npos);
  }
  {
    AccountManager& am = Run();
    EXPECT_EQ(am.emailLoginField->text, "ayse@example.com");
    EXPECT_EQ(am.passwordLoginField->text, "correct-horse");
    EXPECT_TRUE(am.rememberToggle->isOn);
    am.LoginButton();
    Settle();
    ASSERT_TRUE(SignedIn()) << PopUpText();
    EXPECT_TRUE(world->Find("Menu/Title") != nullptr) << "the title menu is open";
    am.SignOutButton();
    Settle();
  }
  AccountManager& am = Run();
  EXPECT_EQ(am.emailLoginField->text, "ayse@example.com");
  EXPECT_EQ(am.passwordLoginField->text, "");
  EXPECT_FALSE(am.rememberToggle->isOn);
}

// A world the program did not set up (a test's) keeps the remembered sign-in for its run and
// leaves the user's settings folder alone.
TEST_F(AccountSignInTest, WorldsWithoutTheUsersStoresRememberInMemory) {
  const std::filesystem::path config = dir / "user-config";
  const char* before = std::getenv("XDG_CONFIG_HOME");
  const std::string kept = before ? before : "";
  setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  AccountManager& am = Run(0, false);
  Register(am, "Ayse", "ayse@example.com", "correct-horse");
  SignIn(am, "ayse@example.com", "correct-horse", true);
  EXPECT_TRUE(SignedIn()) << PopUpText();
  EXPECT_EQ(world->Service<RememberedSignIn>(world->log()).LastEmail(), "ayse@example.com");
  EXPECT_FALSE(std::filesystem::exists(config)) << "the user's settings folder was written";
  if (before) setenv("XDG_CONFIG_HOME", kept.c_str(), 1);
  else unsetenv("XDG_CONFIG_HOME");
}

TEST_F(AccountSignInTest, UsernamesKeepOnlyAsciiLettersAndDigits) {
  AccountManager& am = Run();
  const std::pair<const char*, const char*> table[] = {
      {"Tank_Ace 7!", "TankAce7"}, {"Çağrı", "ar"}, {"abcXYZ019", "abcXYZ019"}, {"!!", ""}};
  for (auto [typed, kept] : table) {
    am.usernameRegisterField->SetText(typed);  // the field's change notice runs the filter
    EXPECT_EQ(am.usernameRegisterField->text, kept) << typed;
  }
}

}  // namespace zirh::test
