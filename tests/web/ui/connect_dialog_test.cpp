// The connect dialog against the real reference service: login, its
// failures, registration with each rule, "hostas", deletion, the game choice.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include "recording_host.h"
#include "web/ui/connect_dialog.h"
#include "web_ui_fixture.h"

namespace qv::web::testing {
namespace {

// Plays a user of ConnectDialog against the fixture's service: fills the edits by object name,
// calls the click handlers directly, then checks the recorded message boxes, the host's recorded
// calls and what the service holds afterwards. Edit2 and Edit3 carry the login, Edit5 to Edit7 the
// registration, which is also what deletion reads. Tests that need another link or a fresh state
// build their own Account and ConnectDialog beside the fixture's. requests_ gathers the shown
// messages, so a test with several steps clears it before each step whose messages it compares.
class ConnectDialogTest : public WebUiTest {
 protected:
  void SetUp() override {
    WebUiTest::SetUp();
    ::setenv("TMPDIR", home_.c_str(), 1);
    // Starts with nothing remembered, so opening the dialog fills in no login; tests that need one
    // set it themselves.
    host_.stored.rememberLogin = 0;
    lobby_.show();
    setWaitBoxMainWindow(&lobby_);
    account_ = std::make_unique<Account>(*link_, host_);
    // The null store stands for a system without a keyring: the dialog must still work, but it
    // cannot keep a password.
    dialog_ = std::make_unique<ConnectDialog>(*account_, host_, nullptr, &lobby_);
  }
  void TearDown() override {
    dialog_.reset();
    account_.reset();
    // The wait boxes hold a plain pointer to lobby_, which is a member and dies with the fixture,
    // so the pointer is cleared here before it can dangle.
    setWaitBoxMainWindow(nullptr);
    ::unsetenv("TMPDIR");
    WebUiTest::TearDown();
  }

  QLineEdit* edit(const char* name) const { return dialog_->findChild<QLineEdit*>(name); }
  void fillLogin(const std::string& name, const std::string& password) {
    edit("Edit2")->setText(QString::fromStdString(name));
    edit("Edit3")->setText(QString::fromStdString(password));
  }
  void fillRegistration(const std::string& name, const std::string& password, const std::string& again) {
    edit("Edit5")->setText(QString::fromStdString(name));
    edit("Edit6")->setText(QString::fromStdString(password));
    edit("Edit7")->setText(QString::fromStdString(again));
  }
  std::string replyToRead(ServiceLink& link, const std::string& name) {
    // Gives the service's raw reply. The tests compare it with "PR1", the answer for a name that
    // has no player, to see whether a registration or deletion really took effect.
    return link.serviceGet(link.urls().playerScript + readQuery(name));
  }

  RecordingHost host_;
  QWidget lobby_;
  std::unique_ptr<Account> account_;
  std::unique_ptr<ConnectDialog> dialog_;
};

TEST_F(ConnectDialogTest, LoginConnectsUnderTheOwnNickWithTheNews) {
  const std::string name = uniqueName("login");
  registerPlayer(*link_, name, "pw1");
  dialog_->openDialog();
  // An open dialog disables the lobby window; a successful login must close the one and enable the
  // other again.
  EXPECT_FALSE(lobby_.isEnabled());
  fillLogin(name, "pw1");
  dialog_->connectClicked();

  EXPECT_TRUE(requests_.empty());
  EXPECT_TRUE(account_->session().loggedIn);
  EXPECT_EQ(account_->session().ownNick, name + "^1500");
  EXPECT_FALSE(dialog_->isVisible());
  EXPECT_TRUE(lobby_.isEnabled());
  // Fatal on a wrong count, because the lines below index into the vector.
  ASSERT_EQ(host_.lobbyChat.size(), 2u);
  EXPECT_EQ(host_.lobbyChat[0].first, ui::messageText(MsgConnectingLine));
  EXPECT_EQ(host_.lobbyChat[0].second, QColor(Qt::red));
  EXPECT_EQ(host_.lobbyChat[1].first, QString("Welcome to Quorvanta!"));
  ASSERT_EQ(host_.ircConnects.size(), 1u);
  // ComboBox1 was left alone, so this is the chat server named by the service; the next test
  // overrides it.
  EXPECT_EQ(host_.ircConnects[0].first, (IrcServer{"127.0.0.1", 6667}));
  EXPECT_EQ(host_.ircConnects[0].second, name + "^1500");
  EXPECT_EQ(host_.stored.rememberLogin, 0);
}

TEST_F(ConnectDialogTest, AlternativeServerReplacesTheServiceOne) {
  const std::string name = uniqueName("alt");
  registerPlayer(*link_, name, "pw");
  dialog_->openDialog();
  fillLogin(name, "pw");
  // The text is typed rather than picked from the list, and must be split at the space into the
  // host and the port 7000.
  dialog_->findChild<QComboBox*>("ComboBox1")->setEditText("irc.example.org 7000");
  dialog_->connectClicked();
  ASSERT_EQ(host_.ircConnects.size(), 1u);
  EXPECT_EQ(host_.ircConnects[0].first, (IrcServer{"irc.example.org", 7000}));
}

TEST_F(ConnectDialogTest, LoginFailuresShowTheirOneMessage) {
  const std::string name = uniqueName("fail");
  registerPlayer(*link_, name, "right");
  struct Case {
    const char* what;
    std::string name, password;
    bool reachable;
    int message;
  };
  // The last case has the right password, so its failure can come only from the unreachable
  // service and must not be reported as a wrong login.
  const std::vector<Case> cases = {
      {"empty password", name, "", true, MsgEmptyFields},
      {"wrong password", name, "wrong", true, MsgWrongLogin},
      {"unknown player", uniqueName("nobody"), "x", true, MsgWrongLogin},
      {"service down", name, "right", false, MsgHttpProblem},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    requests_.clear();
    auto link = makeLink(c.reachable ? root_ : unreachableServiceRoot());
    Account account(*link, host_);
    ConnectDialog dialog(account, host_, nullptr, &lobby_);
    dialog.openDialog();
    dialog.findChild<QLineEdit*>("Edit2")->setText(QString::fromStdString(c.name));
    dialog.findChild<QLineEdit*>("Edit3")->setText(QString::fromStdString(c.password));
    dialog.connectClicked();
    // Comparing the whole list also catches a second message, for example a wrong login reported
    // once by the account and again by the dialog.
    EXPECT_EQ(shownMessages(), std::vector<int>{c.message});
    EXPECT_FALSE(account.session().loggedIn);
    EXPECT_TRUE(dialog.isVisible());
    // After a failure the user must be able to correct the entries and try again, so the group is
    // enabled and no wait box is left over.
    EXPECT_TRUE(dialog.findChild<QWidget*>("loginGroup")->isEnabled());
    EXPECT_EQ(currentWaitBox(), nullptr);
    dialog.close();
  }
  EXPECT_TRUE(host_.ircConnects.empty());
}

TEST_F(ConnectDialogTest, LockoutAfterWrongPasswordsIsToldAsSuch) {
  const std::string name = uniqueName("locked");
  registerPlayer(*link_, name, "right");
  auto link = makeLink(root_);
  provokeLockout(*link, name);
  Account account(*link, host_);
  ConnectDialog dialog(account, host_, nullptr, &lobby_);
  dialog.openDialog();
  dialog.findChild<QLineEdit*>("Edit2")->setText(QString::fromStdString(name));
  // The correct password is used on purpose: the refusal then comes from the lockout and not from
  // the password check.
  dialog.findChild<QLineEdit*>("Edit3")->setText("right");
  dialog.connectClicked();
  // Once, and not "no connection" (48) nor "wrong password" (169).
  EXPECT_EQ(shownMessages(), std::vector<int>{MsgTooManyFailures});
  EXPECT_FALSE(account.session().loggedIn);
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_TRUE(dialog.findChild<QWidget*>("loginGroup")->isEnabled());
  EXPECT_EQ(currentWaitBox(), nullptr);

  // Deleting checks the password too, so it is refused the same way.
  requests_.clear();
  answer_ = ui::DialogResult::Yes;
  dialog.toggleRegistration();
  dialog.findChild<QLineEdit*>("Edit5")->setText(QString::fromStdString(name));
  dialog.findChild<QLineEdit*>("Edit6")->setText("right");
  dialog.findChild<QLineEdit*>("Edit7")->setText("right");
  EXPECT_FALSE(dialog.deleteClicked());
  EXPECT_EQ(shownMessages(), (std::vector<int>{MsgConfirmPlayerDelete, MsgTooManyFailures}));
  // Any reply but "PR1" means the player is still there, so the confirmed deletion did not go
  // through.
  EXPECT_NE(replyToRead(*link_, name), "PR1");
  dialog.close();
}

TEST_F(ConnectDialogTest, QuickConnectUsesTheRememberedLoginOrOpensTheDialog) {
  const std::string name = uniqueName("quick");
  registerPlayer(*link_, name, "pw");
  struct Case {
    const char* what;
    bool remember;
    std::string password;  // handed over as the remembered one
    bool loggedIn;
    std::vector<int> messages;
  };
  const std::vector<Case> cases = {
      {"nothing remembered", false, "", false, {}},
      {"name without password", true, "", false, {}},
      {"wrong password", true, "bad", false, {MsgWrongLogin}},
      // (The login is remembered again; without a keyring the user hears once
      // that the password could not be kept.)
      {"name and password", true, "pw", true, {MsgPasswordNotRemembered}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    requests_.clear();
    host_.ircConnects.clear();
    host_.stored.rememberLogin = c.remember ? 1 : 0;
    host_.stored.loginName = c.remember ? name : "";
    // With no keyring, the old settings password is the only way for a remembered password to
    // reach the dialog here.
    host_.legacyPassword = c.password;
    Account account(*link_, host_);
    ConnectDialog dialog(account, host_, nullptr, &lobby_);
    dialog.quickConnect();
    EXPECT_EQ(shownMessages(), c.messages);
    EXPECT_EQ(account.session().loggedIn, c.loggedIn);
    // A connection to chat may follow only a successful login: one for the last case, none for the
    // others.
    EXPECT_EQ(host_.ircConnects.size(), c.loggedIn ? 1u : 0u);
    // Without a usable login the dialog is there to take one.
    EXPECT_EQ(dialog.isVisible(), !c.loggedIn);
    EXPECT_EQ(lobby_.isEnabled(), c.loggedIn);
    if (!c.loggedIn) {
      // The remembered name is kept in the edit even when the login fails, so only the password
      // has to be typed again.
      EXPECT_EQ(dialog.findChild<QLineEdit*>("Edit2")->text().toStdString(), c.remember ? name : "");
      EXPECT_TRUE(dialog.findChild<QWidget*>("loginGroup")->isEnabled());
    }
    EXPECT_EQ(currentWaitBox(), nullptr);
    dialog.close();
  }
}

TEST_F(ConnectDialogTest, ConnectAtStartWithoutARememberedLoginJustShowsTheDialog) {
  host_.stored.rememberLogin = 0;
  dialog_->connectAtStart();
  EXPECT_TRUE(requests_.empty());
  EXPECT_TRUE(dialog_->isVisible());
  EXPECT_FALSE(account_->session().loggedIn);
}

TEST_F(ConnectDialogTest, RegistrationRulesRefuseBeforeAnyRequest) {
  struct Case {
    std::string name, password, again;
    int message;
  };
  const std::string ok = uniqueName("rule");
  // Each row breaks one rule and leaves the other fields good. The row "pw" and "pW" differs only
  // in letter case, so the comparison of the two passwords must be case-sensitive.
  const std::vector<Case> cases = {
      {"", "pw", "pw", MsgEmptyFields},
      {ok, "pw", "", MsgEmptyFields},
      {"ab", "pw", "pw", MsgNameTooShort},
      {"1" + ok, "pw", "pw", MsgNameBadCharacters},
      {"-" + ok, "pw", "pw", MsgNameBadCharacters},
      {ok + "_", "pw", "pw", MsgNameBadCharacters},
      {ok + "!", "pw", "pw", MsgNameBadCharacters},
      {ok, "pw", "pW", MsgPasswordsDiffer},
      {ok, "p*w", "p*w", MsgPasswordBadCharacters},
      {ok, "p+w", "p+w", MsgPasswordBadCharacters},
      {ok, "p`w", "p`w", MsgPasswordBadCharacters},
  };
  dialog_->openDialog();
  dialog_->toggleRegistration();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + " / " + c.password + " / " + c.again);
    requests_.clear();
    fillRegistration(c.name, c.password, c.again);
    dialog_->registerClicked();
    EXPECT_EQ(shownMessages(), std::vector<int>{c.message});
  }
  requests_.clear();
  // Most rows use this name or one built from it; "PR1" shows that none of the refused attempts
  // registered the plain name.
  EXPECT_EQ(replyToRead(*link_, ok), "PR1");
}

TEST_F(ConnectDialogTest, RegistrationStoresTheTemplateAndFillsTheLogin) {
  const std::string name = uniqueName("newbie");
  dialog_->openDialog();
  dialog_->toggleRegistration();
  EXPECT_EQ(dialog_->width(), ConnectDialog::WideWidth);
  fillRegistration(name, "pw", "pw");
  dialog_->registerClicked();
  EXPECT_EQ(shownMessages(), std::vector<int>{MsgRegistered});
  // at() throws on an empty list, so a missing message fails the test instead of reading out of
  // bounds.
  EXPECT_EQ(requests_.at(0).icon, ui::DialogIcon::Information);
  EXPECT_EQ(edit("Edit2")->text().toStdString(), name);
  EXPECT_EQ(edit("Edit3")->text(), QString("pw"));
  EXPECT_TRUE(edit("Edit5")->text().isEmpty());
  // A successful registration folds the dialog back to the login part, which is why the
  // registration is toggled open again for the second attempt below.
  EXPECT_EQ(dialog_->width(), ConnectDialog::NarrowWidth);
  // The wait boxes came and went; the lobby stays disabled while the dialog is up.
  EXPECT_FALSE(lobby_.isEnabled());
  const PlayerRecord record = readRecord(*link_, name);
  EXPECT_EQ(record.at(field::Rating), "1500");
  EXPECT_EQ(record.at(field::Streak), "[0");

  // The same name again (in any letter case) is taken.
  requests_.clear();
  dialog_->toggleRegistration();
  std::string upper = name;
  // toupper is undefined for negative values, so the char goes through unsigned char first.
  upper[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(upper[0])));
  fillRegistration(upper, "pw", "pw");
  dialog_->registerClicked();
  EXPECT_EQ(shownMessages(), std::vector<int>{MsgNameTaken});
}

TEST_F(ConnectDialogTest, AComputerThatRegisteredBeforeGetsHostas) {
  // The fixture's service allows three players per client address.
  auto link = makeLink(root_);
  // Three registrations use up the allowance, so the fourth below is refused although its name is
  // free and its entries are good.
  for (int i = 0; i < 3; ++i) registerPlayer(*link, uniqueName("host"), "pw");
  Account account(*link, host_);
  ConnectDialog dialog(account, host_, nullptr, &lobby_);
  dialog.openDialog();
  dialog.toggleRegistration();
  const std::string fourth = uniqueName("host");
  dialog.findChild<QLineEdit*>("Edit5")->setText(QString::fromStdString(fourth));
  dialog.findChild<QLineEdit*>("Edit6")->setText("pw");
  dialog.findChild<QLineEdit*>("Edit7")->setText("pw");
  dialog.registerClicked();
  EXPECT_EQ(shownMessages(), std::vector<int>{MsgRegisteredBefore});
  EXPECT_EQ(requests_.at(0).icon, ui::DialogIcon::Warning);
  requests_.clear();
  EXPECT_EQ(replyToRead(*link, fourth), "PR1");
  dialog.close();
}

TEST_F(ConnectDialogTest, DeleteAsksFirstAndNeedsThePassword) {
  const std::string name = uniqueName("gone");
  registerPlayer(*link_, name, "pw");
  dialog_->openDialog();
  dialog_->toggleRegistration();

  // "No" (or closing the question) deletes nothing and keeps the entries.
  for (const ui::DialogResult answer : {ui::DialogResult::No, ui::DialogResult::Ok}) {
    requests_.clear();
    answer_ = answer;
    fillRegistration(name, "pw", "pw");
    EXPECT_FALSE(dialog_->deleteClicked());
    EXPECT_EQ(shownMessages(), std::vector<int>{MsgConfirmPlayerDelete});
    EXPECT_EQ(requests_.at(0).buttons, ui::DialogButtons::YesNoDefaultNo);
    EXPECT_EQ(requests_.at(0).icon, ui::DialogIcon::Confirmation);
    EXPECT_NE(requests_.at(0).text.find(name), std::string::npos);
    EXPECT_EQ(edit("Edit5")->text().toStdString(), name);
    EXPECT_NE(replyToRead(*link_, name), "PR1");
  }

  answer_ = ui::DialogResult::Yes;
  requests_.clear();
  // The two passwords match, so the entry rules pass and the question is asked; the service then
  // refuses the password. That gives the order of the two messages below.
  fillRegistration(name, "nope", "nope");
  EXPECT_FALSE(dialog_->deleteClicked());
  EXPECT_EQ(shownMessages(), (std::vector<int>{MsgConfirmPlayerDelete, MsgWrongLogin}));
  EXPECT_NE(replyToRead(*link_, name), "PR1");

  // Entries that break the rules are refused before anything is asked.
  requests_.clear();
  fillRegistration(name, "pw", "other");
  EXPECT_FALSE(dialog_->deleteClicked());
  // answer_ is still Yes, so a question asked too early would show up as an extra message in this
  // list.
  EXPECT_EQ(shownMessages(), std::vector<int>{MsgPasswordsDiffer});

  requests_.clear();
  fillRegistration(name, "pw", "pw");
  EXPECT_TRUE(dialog_->deleteClicked());
  EXPECT_EQ(shownMessages(), (std::vector<int>{MsgConfirmPlayerDelete, MsgDeleted}));
  EXPECT_TRUE(edit("Edit5")->text().isEmpty());
  EXPECT_EQ(replyToRead(*link_, name), "PR1");
  EXPECT_TRUE(dialog_->findChild<QWidget*>("registrationGroup")->isEnabled());
}

TEST_F(ConnectDialogTest, GameChoiceMovesTheScriptsAndIsStored) {
  dialog_->openDialog();
  // A real click, so the button's connection to the choice is tested along with its effect on the
  // link and the host.
  dialog_->findChild<QPushButton*>("snookerButton")->click();
  EXPECT_EQ(link_->urls().serviceBase, root_ + "php-snooker/");
  EXPECT_EQ(host_.gameChoices.back(), GameChoice::Snooker);
  dialog_->close();
  EXPECT_EQ(host_.stored.gameChoice, 2);
  EXPECT_TRUE(lobby_.isEnabled());

  // Shown again, the stored choice is pressed and applied.
  link_->setGameChoice(GameChoice::Pool);
  dialog_->openDialog();
  EXPECT_TRUE(dialog_->findChild<QPushButton*>("snookerButton")->isChecked());
  EXPECT_EQ(link_->gameChoice(), GameChoice::Snooker);
}

TEST_F(ConnectDialogTest, RememberedLoginWithoutKeyringKeepsNoPassword) {
  const std::string name = uniqueName("remember");
  dialog_->openDialog();
  fillLogin(name, "pw");
  dialog_->findChild<QCheckBox*>("CheckBox1")->setChecked(true);
  // Closing saves the login even though nobody connected, and this is also when the missing
  // keyring is reported.
  dialog_->close();
  EXPECT_EQ(host_.stored.rememberLogin, 1);
  EXPECT_EQ(host_.stored.loginName, name);
  // No keyring: the user is told the password was not remembered.
  EXPECT_EQ(shownMessages(), std::vector<int>{MsgPasswordNotRemembered});
  dialog_->openDialog();
  EXPECT_EQ(edit("Edit2")->text().toStdString(), name);
  // The name comes back from the settings but the password does not, so it was not written there
  // as a substitute for the keyring.
  EXPECT_TRUE(edit("Edit3")->text().isEmpty());
}

}  // namespace
}  // namespace qv::web::testing
