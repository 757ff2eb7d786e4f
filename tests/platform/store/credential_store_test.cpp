// The protected credential store. Under scripts/with-keyring (a D-Bus session with an unlocked
// throwaway gnome-keyring; ctest runs it so) it must use the Secret Service; anywhere else,
// with no session bus, it must fall back to memory with a warning.
#include "platform/store/credential_store.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/scene/log.h"
#include "platform/store/memory_credential_store.h"

namespace zirh {
namespace {

bool UnderKeyring() { return std::getenv("ZIRH_EXPECT_KEYRING") != nullptr; }

class CredentialStoreTest : public testing::Test {
 protected:
  void SetUp() override {
    // Outside the keyring wrapper, no bus must be found, and none may be launched.
    if (!UnderKeyring()) {
      setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/zirh-test-bus", 1);
      unsetenv("XDG_RUNTIME_DIR");
    }
    log_.echo = false;
    store_ = CredentialStore::Open(&log_);
  }
  Log log_;
  std::unique_ptr<CredentialStore> store_;
};

TEST_F(CredentialStoreTest, KeepsPasswordsWhereTheyAreProtected) {
  ASSERT_TRUE(store_);
  if (UnderKeyring()) {
    EXPECT_TRUE(store_->IsProtected()) << "a Secret Service was running but not used";
    EXPECT_EQ(log_.Count(LogLevel::Warning), 0u);
  } else {
    EXPECT_FALSE(store_->IsProtected());
    EXPECT_TRUE(log_.Contains("in memory only", LogLevel::Warning));
  }
  EXPECT_FALSE(store_->Read("zirh-test-password"));
  ASSERT_TRUE(store_->Write("zirh-test-password", "correct-horse ş"));
  ASSERT_TRUE(store_->Write("zirh-test-password", "battery-staple ğ"));  // replaces, not adds
  EXPECT_EQ(store_->Read("zirh-test-password").value_or(""), "battery-staple ğ");
  EXPECT_FALSE(store_->Read("zirh-other-entry"));
  ASSERT_TRUE(store_->Erase("zirh-test-password"));
  EXPECT_FALSE(store_->Read("zirh-test-password"));
}

TEST_F(CredentialStoreTest, KeyringSecretsOutliveTheStoreObject) {
  if (!UnderKeyring()) {
    // In memory a secret lives only as long as its store, by design.
    MemoryCredentialStore memory;
    memory.Write("entry", "secret");
    EXPECT_EQ(MemoryCredentialStore().Read("entry"), std::nullopt);
    return;
  }
  ASSERT_TRUE(store_->Write("zirh-test-kept", "kept"));
  store_.reset();
  auto reopened = CredentialStore::Open(&log_);
  EXPECT_EQ(reopened->Read("zirh-test-kept").value_or(""), "kept");
  reopened->Erase("zirh-test-kept");
}

}  // namespace
}  // namespace zirh
