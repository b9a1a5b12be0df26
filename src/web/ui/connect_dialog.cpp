/*
 * Runs the login window of the service: choosing a game, logging in, registering or deleting a
 * player, and keeping the login for next time. connectClicked() is the centre: the Connect button,
 * connectAtStart() and quickConnect() lead to it, and it reads the login from the edit fields even
 * while the dialog is hidden. The service actions share one path: check the fields, disable the
 * groups, show the wait box, send, and enable the groups again on the way out. Closing goes
 * through finishClose(), which frees the lobby and saves the login; closing_ keeps that to one run
 * until openDialog() or quickConnect() rearms it.
 */
#include "web/ui/connect_dialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QUrl>

#include "files/settings.h"
#include "text/ui/message_dialog.h"
#include "text/ui/qt_text.h"
#include "web/player_record.h"
#include "web/reply_text.h"
#include "web/request_forms.h"
#include "web/server_settings.h"
#include "web/site_links.h"
#include "web/ui/account.h"
#include "web/ui/credential_store.h"
#include "web/ui/service_link.h"
#include "web/ui/wait_box.h"

namespace qv::web {
namespace {

// The same for both widths. The help button reaches lowest, to 296 + 28 = 324, which leaves 6
// pixels below it.
constexpr int Height = 330;

QLineEdit* lineEdit(QWidget* parent, const char* name, int maxLength, QRect at, bool masked = false) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(name);
  edit->setMaxLength(maxLength);
  edit->setGeometry(at);
  if (masked) edit->setEchoMode(QLineEdit::Password);
  return edit;
}

QLabel* label(QWidget* parent, QRect at) {
  auto* l = new QLabel(parent);
  l->setGeometry(at);
  return l;
}

QPushButton* button(QWidget* parent, const char* name, QRect at) {
  auto* b = new QPushButton(parent);
  b->setObjectName(name);
  b->setGeometry(at);
  // Qt makes push buttons in a dialog auto-default, so one that has the focus would take over
  // Enter from the button build() sets as default.
  b->setAutoDefault(false);
  return b;
}

std::string textOf(const QLineEdit* edit) { return ui::fromQString(edit->text()); }

}  // namespace

// The dialog has no Qt parent, so its creator owns it, and account, host and keyring must outlive
// it. The lobby is held in a QPointer and is skipped once it is gone. build() has to come first,
// because showNarrow() uses the registration group and the toggle button.
ConnectDialog::ConnectDialog(Account& account, AccountHost& host, CredentialStore* keyring, QWidget* lobby)
    : QDialog(nullptr), account_(account), host_(host), keyring_(keyring), lobby_(lobby) {
  setObjectName("TForm4");
  build();
  showNarrow();
}

// Creates the widgets once, at fixed positions. Texts go through captions_, so that
// applyLanguage() can set them again later without rebuilding anything.
void ConnectDialog::build() {
  captions_.windowTitle(this, "Jungimasis/registracija");

  auto* gameGroup = new QGroupBox(this);
  gameGroup->setObjectName("gameTypeGroup");
  gameGroup->setGeometry(4, 2, 188, 48);
  captions_.title(gameGroup, "Žaidimo tipas");
  poolButton_ = button(gameGroup, "poolButton", QRect(8, 18, 84, 24));
  snookerButton_ = button(gameGroup, "snookerButton", QRect(96, 18, 84, 24));
  captions_.text(poolButton_, "pulas-8");
  captions_.text(snookerButton_, "snukeris");
  auto* games = new QButtonGroup(this);
  for (QPushButton* b : {poolButton_, snookerButton_}) {
    b->setCheckable(true);
    games->addButton(b);
  }
  games->setExclusive(true);
  poolButton_->setChecked(true);
  // Bound to clicked, which setChecked() does not emit. With toggled, the setChecked() inside
  // chooseGame() would call chooseGame() again.
  connect(poolButton_, &QPushButton::clicked, this, [this] { chooseGame(GameChoice::Pool); });
  connect(snookerButton_, &QPushButton::clicked, this, [this] { chooseGame(GameChoice::Snooker); });

  loginGroup_ = new QGroupBox(this);
  loginGroup_->setObjectName("loginGroup");
  loginGroup_->setGeometry(4, 54, 188, 236);
  captions_.title(loginGroup_, "Jungimasis");
  captions_.text(label(loginGroup_, QRect(8, 18, 172, 16)), "Vardas:", 1);
  nameEdit_ = lineEdit(loginGroup_, "Edit2", static_cast<int>(MaxNameLength), QRect(8, 34, 172, 22));
  captions_.text(label(loginGroup_, QRect(8, 58, 172, 16)), "Slaptažodis:");
  passwordEdit_ =
      lineEdit(loginGroup_, "Edit3", static_cast<int>(MaxPasswordLength), QRect(8, 74, 172, 22), true);
  rememberCheck_ = new QCheckBox(loginGroup_);
  rememberCheck_->setObjectName("CheckBox1");
  rememberCheck_->setGeometry(8, 98, 172, 20);
  rememberCheck_->setChecked(true);
  captions_.text(rememberCheck_, "Prisiminti");
  captions_.text(label(loginGroup_, QRect(8, 120, 172, 16)), "Alternatyvus serveris:");
  serverCombo_ = new QComboBox(loginGroup_);
  serverCombo_->setObjectName("ComboBox1");
  serverCombo_->setEditable(true);
  serverCombo_->setGeometry(8, 136, 172, 22);
  serverCombo_->lineEdit()->setMaxLength(49);
  connectButton_ = button(loginGroup_, "Button2", QRect(8, 168, 172, 28));
  captions_.text(connectButton_, "Prisijungti");
  connectButton_->setDefault(true);
  // This button gets no entry in captions_, because its text ends in an arrow that depends on
  // registrationShown_. showNarrow(), toggleRegistration() and applyLanguage() set it instead.
  registrationToggle_ = button(loginGroup_, "Button1", QRect(8, 200, 172, 28));

  auto* help = button(this, "helpButton", QRect(4, 296, 188, 28));
  captions_.text(help, "Pagalba");
  connect(help, &QPushButton::clicked, this, [this] {
    // The language and the game are looked up at each click, so the page matches the choice of
    // that moment and not the one at construction.
    const bool english = text::language() == text::Language::English;
    QDesktopServices::openUrl(QUrl(QString::fromStdString(
        account_.link().serviceRoot() + sitePagePath(SitePage::Help, english, account_.link().gameChoice() == GameChoice::Snooker))));
  });

  registrationGroup_ = new QGroupBox(this);
  registrationGroup_->setObjectName("registrationGroup");
  // Starts at x = 200, just past NarrowWidth (196), and ends at 364, inside WideWidth (368).
  // Changing the window's width is therefore all it takes to hide or reveal the group.
  registrationGroup_->setGeometry(200, 2, 164, 288);
  captions_.title(registrationGroup_, "Naujų žaidėjų registracija");
  captions_.text(label(registrationGroup_, QRect(8, 18, 148, 16)), "Vardas:", 0);
  newNameEdit_ = lineEdit(registrationGroup_, "Edit5", static_cast<int>(MaxNameLength), QRect(8, 34, 148, 22));
  captions_.text(label(registrationGroup_, QRect(8, 62, 148, 16)), "Slaptažodis(du kartus):");
  newPasswordEdit_ =
      lineEdit(registrationGroup_, "Edit6", static_cast<int>(MaxPasswordLength), QRect(8, 78, 148, 22), true);
  newPasswordAgainEdit_ =
      lineEdit(registrationGroup_, "Edit7", static_cast<int>(MaxPasswordLength), QRect(8, 104, 148, 22), true);
  registerButton_ = button(registrationGroup_, "Button8", QRect(8, 140, 148, 28));
  captions_.text(registerButton_, "Registruotis");
  deleteButton_ = button(registrationGroup_, "Button3", QRect(8, 176, 148, 28));
  captions_.text(deleteButton_, "Ištrinti");
  captions_.toolTip(deleteButton_, "Ištrina žaidėją iš duomenų bazės");

  connect(connectButton_, &QPushButton::clicked, this, &ConnectDialog::connectClicked);
  connect(registrationToggle_, &QPushButton::clicked, this, &ConnectDialog::toggleRegistration);
  connect(registerButton_, &QPushButton::clicked, this, &ConnectDialog::registerClicked);
  connect(deleteButton_, &QPushButton::clicked, this, [this] { deleteClicked(); });
  for (QLineEdit* e : {nameEdit_, passwordEdit_, serverCombo_->lineEdit()})
    connect(e, &QLineEdit::returnPressed, this, &ConnectDialog::connectClicked);
  for (QLineEdit* e : {newNameEdit_, newPasswordEdit_, newPasswordAgainEdit_})
    connect(e, &QLineEdit::returnPressed, this, &ConnectDialog::registerClicked);
}

// The toggle's text is composed after the captions are applied and must keep the arrow of the
// current state: "<<" while registration is shown, ">>" otherwise.
void ConnectDialog::applyLanguage() {
  captions_.apply(text::language());
  registrationToggle_->setText(ui::messageText(MsgRegistration) + (registrationShown_ ? " <<" : " >>"));
}

void ConnectDialog::setGroupsEnabled(bool enabled) {
  loginGroup_->setEnabled(enabled);
  // The registration group stays disabled while it lies outside the narrow window; otherwise Tab
  // could move the focus into fields nobody can see.
  registrationGroup_->setEnabled(enabled && registrationShown_);
}

void ConnectDialog::showNarrow() {
  registrationShown_ = false;
  setFixedSize(NarrowWidth, Height);
  registrationGroup_->setEnabled(false);
  registrationToggle_->setText(ui::messageText(MsgRegistration) + " >>");
}

void ConnectDialog::toggleRegistration() {
  if (registrationShown_) {
    showNarrow();
    nameEdit_->setFocus();
    return;
  }
  registrationShown_ = true;
  setFixedSize(WideWidth, Height);
  registrationGroup_->setEnabled(true);
  registrationToggle_->setText(ui::messageText(MsgRegistration) + " <<");
  newNameEdit_->setFocus();
}

// Brings the button, the settings, the service link and the host to the same game. The button is
// set here as well because loadRememberedLogin() calls this without a click; the exclusive button
// group releases the other one.
void ConnectDialog::chooseGame(GameChoice game) {
  (game == GameChoice::Snooker ? snookerButton_ : poolButton_)->setChecked(true);
  // Changes the settings in memory only; rememberLogin() saves them when the dialog closes.
  if (files::Settings* settings = host_.settings()) settings->gameChoice = static_cast<std::int32_t>(game);
  account_.link().setGameChoice(game);
  host_.gameChoiceChanged(game);
}

// A password from the old settings file wins over the keyring and is returned without reading it.
// When there is neither, or the keyring cannot be read, the result is empty and the password field
// stays blank.
std::string ConnectDialog::rememberedPassword(const std::string& name) {
  const std::string legacy = host_.takeLegacyPassword();
  if (!legacy.empty()) {
    // A password from an old settings file moves into the keyring; the next
    // save of the settings leaves the file's password area empty.
    if (keyring_) keyring_->storePassword(name, legacy);
    return legacy;
  }
  std::string password;
  if (keyring_ && keyring_->readPassword(name, password) == KeyringResult::Ok) return password;
  return {};
}

// Fills the fields from the settings, whether or not the dialog is visible. Reading the password
// may wait for the keyring, up to the store's timeout.
void ConnectDialog::loadRememberedLogin() {
  const files::Settings* settings = host_.settings();
  // Only a stored 2 selects snooker. Any other value, or having no settings at all, gives pool.
  const GameChoice game =
      settings && settings->gameChoice == 2 ? GameChoice::Snooker : GameChoice::Pool;
  // Called even when the choice is unchanged, since the link and the host learn of the stored game
  // only through this call.
  chooseGame(game);
  if (settings && settings->rememberLogin != 0) {
    rememberCheck_->setChecked(true);
    nameEdit_->setText(ui::toQString(settings->loginName));
    passwordEdit_->setText(ui::toQString(rememberedPassword(settings->loginName)));
    serverCombo_->setEditText(ui::toQString(settings->alternativeIrcServer));
  } else {
    rememberCheck_->setChecked(false);
    nameEdit_->clear();
    passwordEdit_->clear();
  }
}

void ConnectDialog::openDialog() {
  if (lobby_) lobby_->setEnabled(false);
  showNarrow();
  loadRememberedLogin();
  // Runs after showNarrow(), which has cleared registrationShown_, so only the login group becomes
  // usable.
  setGroupsEnabled(true);
  // Rearms finishClose(). If closing_ stayed true from the previous time, the next close would
  // leave the lobby disabled and the login unsaved.
  closing_ = false;
  show();
  raise();
  activateWindow();
  nameEdit_->setFocus();
}

// The dialog is shown before the login starts, so connectClicked() takes its visible branches: a
// refusal leaves the dialog open with the fields filled, and a success closes it.
void ConnectDialog::connectAtStart() {
  openDialog();
  // Nothing remembered: the open dialog asks for it, without an error first.
  if (!loginCheckMessage(textOf(nameEdit_), textOf(passwordEdit_))) connectClicked();
}

void ConnectDialog::quickConnect() {
  // An open dialog is only brought to the front; reloading the remembered login would overwrite
  // what the user has typed.
  if (isVisible()) {
    raise();
    activateWindow();
    return;
  }
  loadRememberedLogin();
  // Hidden, connectClicked opens the dialog itself when an entry is missing
  // or the login is refused.
  closing_ = false;
  connectClicked();
}

void ConnectDialog::closeEvent(QCloseEvent* event) {
  finishClose();
  QDialog::closeEvent(event);
}

void ConnectDialog::reject() {
  finishClose();
  QDialog::reject();
}

// Reached from closeEvent(), from reject() (Escape) and from a login made while hidden.
// QDialog::closeEvent() itself calls reject() on a visible dialog, so one close can arrive here
// twice. Cancelling also saves: what stands in the fields is kept even if nobody logged in.
void ConnectDialog::finishClose() {
  if (closing_) return;
  // Set before the work below, because rememberLogin() can run an event loop for the keyring or a
  // message, and another close may arrive meanwhile.
  closing_ = true;
  if (lobby_) lobby_->setEnabled(true);
  rememberLogin();
}

void ConnectDialog::rememberLogin() {
  files::Settings* settings = host_.settings();
  if (!settings) return;
  const std::string name = textOf(nameEdit_);
  if (rememberCheck_->isChecked()) {
    settings->rememberLogin = 1;
    settings->loginName = name;
    settings->alternativeIrcServer = ui::fromQString(serverCombo_->currentText());
    const std::string password = textOf(passwordEdit_);
    // An empty name never reaches the keyring, as entries are filed by name; it counts as
    // Unavailable, just like a missing keyring.
    const KeyringResult stored =
        keyring_ && !name.empty() ? keyring_->storePassword(name, password) : KeyringResult::Unavailable;
    // With no keyring and a typed password the result is Unavailable and the warning appears once;
    // with an empty password there is nothing to lose, so no message is shown.
    if (stored != KeyringResult::Ok && !password.empty() && !toldNoKeyring_) {
      toldNoKeyring_ = true;
      ui::showMessage(MsgPasswordNotRemembered, ui::DialogIcon::Warning);
    }
  } else {
    // Only the flag is cleared in the settings. The keyring entry goes too, so that no password
    // stays behind for a login the user chose not to keep.
    settings->rememberLogin = 0;
    if (keyring_ && !name.empty()) keyring_->removePassword(name);
  }
  // The game is stored whether or not the login is remembered.
  settings->gameChoice = static_cast<std::int32_t>(account_.link().gameChoice());
  host_.saveSettings();
}

// Logs in with the fields' contents in two requests, first the login check and then the player's
// record. After that it saves the login, fetches the server settings and connects to IRC.
void ConnectDialog::connectClicked() {
  const std::string name = textOf(nameEdit_);
  const std::string password = textOf(passwordEdit_);
  if (loginCheckMessage(name, password)) {
    if (isVisible())
      ui::showMessage(MsgEmptyFields, ui::DialogIcon::Error);
    else
      openDialog();
    return;
  }
  ServiceLink& link = account_.link();
  setGroupsEnabled(false);
  showWaitBoxMessage(MsgPleaseWait);
  const std::string reply = link.serviceGet(link.urls().playerScript + loginQuery(name, password));
  if (reply != ReplySuccess) {
    closeWaitBox();
    setGroupsEnabled(true);
    // A failed request has already told the user, so only a real answer from the service is shown
    // as a refusal. In that case a hidden dialog opens, so the login can be corrected.
    if (!link.serviceFailed()) {
      showRefusalOr(reply, MsgWrongLogin);
      if (!isVisible()) openDialog();
    } else if (!isVisible() && lobby_) {
      lobby_->setEnabled(true);
    }
    return;
  }
  const std::optional<PlayerRecord> record = readPlayerRecord(link, name);
  closeWaitBox();
  if (!record) {
    // The login was accepted but the record cannot be read: nothing to play
    // under. A failed request has shown its message already.
    if (!link.serviceFailed()) ui::showMessage(MsgHttpProblem, ui::DialogIcon::Error);
    setGroupsEnabled(true);
    return;
  }
  const int rating = std::stoi(record->at(field::Rating));
  // Must precede the IRC connection below, which takes ownNick from the session.
  account_.loggedIn(name, password, rating);

  host_.appendLobbyChat(ui::messageText(MsgConnectingLine), Qt::red);
  if (isVisible()) close();
  else finishClose();

  // Fetched before the server is chosen, because the host and port below come from the session's
  // settings.
  account_.fetchServerSettings(true);

  const ServerSettings& fromService = account_.session().serverSettings;
  // The service's server is the default; an alternative typed in the combo box replaces it only if
  // parseAlternativeServer() can read it.
  IrcServer server{fromService.ircHost, fromService.ircPort};
  if (const std::optional<IrcServer> alternative = parseAlternativeServer(ui::fromQString(serverCombo_->currentText())))
    server = *alternative;
  host_.clearPlayerList();
  host_.connectToIrc(server, account_.session().ownNick);

  setGroupsEnabled(true);
  host_.versionCheckDue();
  host_.scrollLobbyChatToEnd();
}

// Registers the player named in the right-hand fields. It does not log in: the new name and
// password move to the login fields, ready for Connect.
void ConnectDialog::registerClicked() {
  const std::string name = textOf(newNameEdit_);
  const std::string password = textOf(newPasswordEdit_);
  if (const std::optional<int> message = registrationCheckMessage(name, password, textOf(newPasswordAgainEdit_))) {
    ui::showMessage(*message, ui::DialogIcon::Error);
    return;
  }
  ServiceLink& link = account_.link();
  setGroupsEnabled(false);
  showWaitBoxMessage(MsgPleaseWait);
  const std::string reply = link.serviceGet(link.urls().playerScript + registerQuery(name, password));
  closeWaitBox();
  // Tested before the reply is classified, since a failed request leaves no answer from the
  // service to judge.
  if (link.serviceFailed()) {
    setGroupsEnabled(true);
    return;
  }
  switch (classifyRegistrationReply(reply)) {
    case RegistrationReply::HostKnown:
      ui::showMessage(MsgRegisteredBefore, ui::DialogIcon::Warning);
      setGroupsEnabled(true);
      return;
    case RegistrationReply::Refused:
      showRefusalOr(reply, MsgNameTaken);
      setGroupsEnabled(true);
      return;
    case RegistrationReply::Accepted:
      break;
  }
  // Accepting the name and writing the record are separate requests; this one stores the template
  // record under the new name and password.
  link.serviceGet(link.urls().playerScript + writeQuery(name, password, playerRecordTemplate()));
  if (!link.serviceFailed()) link.serviceGet(link.urls().journal(name));
  nameEdit_->setText(ui::toQString(name));
  passwordEdit_->setText(ui::toQString(password));
  newNameEdit_->clear();
  newPasswordEdit_->clear();
  newPasswordAgainEdit_->clear();
  // Clears registrationShown_, so the setGroupsEnabled(true) below enables the login group only.
  showNarrow();
  ui::showMessage(MsgRegistered, ui::DialogIcon::Information);
  setGroupsEnabled(true);
}

// Uses the registration fields, not the login fields, so the name and password have to be typed
// there even for the player who is logged in.
bool ConnectDialog::deleteClicked() {
  const std::string name = textOf(newNameEdit_);
  const std::string password = textOf(newPasswordEdit_);
  if (const std::optional<int> message = deletionCheckMessage(name, password, textOf(newPasswordAgainEdit_))) {
    ui::showMessage(*message, ui::DialogIcon::Error);
    return false;
  }
  // The button sits next to "Register" and a deletion cannot be undone.
  if (ui::showMessage(MsgConfirmPlayerDelete, ui::DialogIcon::Confirmation, ui::DialogButtons::YesNoDefaultNo, {name}) !=
      ui::DialogResult::Yes)
    return false;
  ServiceLink& link = account_.link();
  setGroupsEnabled(false);
  showWaitBoxMessage(MsgPleaseWait);
  const std::string reply = link.serviceGet(link.urls().playerScript + deleteQuery(name, password));
  closeWaitBox();
  const bool deleted = reply == ReplySuccess;
  if (deleted) {
    // The service deletes the player's photo together with the player.
    newNameEdit_->clear();
    newPasswordEdit_->clear();
    newPasswordAgainEdit_->clear();
    // Drops the stored password too, as it belongs to a player who no longer exists.
    if (keyring_) keyring_->removePassword(name);
    ui::showMessage(MsgDeleted, ui::DialogIcon::Information);
  } else if (!link.serviceFailed()) {
    showRefusalOr(reply, MsgWrongLogin);
  }
  setGroupsEnabled(true);
  return deleted;
}

}  // namespace qv::web
