// The connect dialog's remembered login with a real Secret Service (this
// program runs inside keyring_session.sh): the password goes to the keyring,
// comes back from it, and one found in an old settings file moves there.
#include <QCheckBox>
#include <QLineEdit>

#include "recording_host.h"
#include "web/ui/credential_store.h"
#include "web/ui/connect_dialog.h"
#include "web_ui_fixture.h"

namespace qv::web::testing {
namespace {

// Saves and restores a login through ConnectDialog with a working CredentialStore, and compares
// the dialog's edits, the host's stored settings and the keyring entry. Closing the dialog writes
// the login; opening it, or connecting at start, reads it back. The dialog refers to the account,
// and the account to the link, so teardown destroys them in that order before the base fixture's
// own. The tests take their names from uniqueName, so one test's keyring entry is not read by
// another.
class RememberedLoginTest : public WebUiTest {
 protected:
  void SetUp() override {
    WebUiTest::SetUp();
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("QV_KEYRING_SESSION_ID")) << "run through keyring_session.sh";
    account_ = std::make_unique<Account>(*link_, host_);
    dialog_ = std::make_unique<ConnectDialog>(*account_, host_, &keyring_, &lobby_);
  }
  void TearDown() override {
    dialog_.reset();
    account_.reset();
    WebUiTest::TearDown();
  }
  QLineEdit* edit(const char* name) const { return dialog_->findChild<QLineEdit*>(name); }
  std::string stored(const std::string& name) {
    // The result code is dropped here, so a test that must tell a missing entry from an empty
    // password calls readPassword itself.
    std::string password;
    keyring_.readPassword(name, password);
    return password;
  }

  RecordingHost host_;
  QWidget lobby_;
  CredentialStore keyring_;
  std::unique_ptr<Account> account_;
  std::unique_ptr<ConnectDialog> dialog_;
};

TEST_F(RememberedLoginTest, PasswordGoesToTheKeyringAndComesBack) {
  const std::string name = uniqueName("keep");
  dialog_->openDialog();
  edit("Edit2")->setText(QString::fromStdString(name));
  // The hex escape ends at the s, which is no hex digit, so the string is three bytes: p, 0xE0, s.
  // That is not valid UTF-8, hence ui::toQString instead of QString::fromStdString.
  const std::string password = "p\xE0s";  // a Windows-1257 letter survives the round trip
  edit("Edit3")->setText(ui::toQString(password));
  dialog_->findChild<QCheckBox*>("CheckBox1")->setChecked(true);
  dialog_->close();
  EXPECT_TRUE(requests_.empty());
  EXPECT_EQ(host_.stored.rememberLogin, 1);
  EXPECT_EQ(stored(name), password);

  // Emptied first, so the text seen after reopening must come from the keyring and not from the
  // earlier typing.
  edit("Edit3")->clear();
  dialog_->openDialog();
  EXPECT_EQ(edit("Edit2")->text().toStdString(), name);
  EXPECT_EQ(ui::fromQString(edit("Edit3")->text()), password);

  // Unticked, the login is forgotten, keyring entry included.
  dialog_->findChild<QCheckBox*>("CheckBox1")->setChecked(false);
  dialog_->close();
  EXPECT_EQ(host_.stored.rememberLogin, 0);
  std::string gone;
  EXPECT_EQ(keyring_.readPassword(name, gone), KeyringResult::NotFound);
}

TEST_F(RememberedLoginTest, OldSettingsPasswordMovesToTheKeyringOnce) {
  const std::string name = uniqueName("legacy");
  host_.stored.rememberLogin = 1;
  host_.stored.loginName = name;
  host_.legacyPassword = "fromfile";
  dialog_->openDialog();
  EXPECT_EQ(edit("Edit3")->text(), QString("fromfile"));
  EXPECT_EQ(stored(name), "fromfile");
  EXPECT_TRUE(host_.legacyPassword.empty());
}

TEST_F(RememberedLoginTest, RememberedLoginConnectsWithTheKeyringPassword) {
  const std::string name = uniqueName("auto");
  registerPlayer(*link_, name, "autopw");
  ASSERT_EQ(keyring_.storePassword(name, "autopw"), KeyringResult::Ok);
  host_.stored.rememberLogin = 1;
  host_.stored.loginName = name;
  dialog_->connectAtStart();
  EXPECT_TRUE(requests_.empty());
  EXPECT_TRUE(account_->session().loggedIn);
  EXPECT_EQ(account_->session().ownNick, name + "^1500");
}

}  // namespace
}  // namespace qv::web::testing
