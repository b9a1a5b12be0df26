/*
 * Turns the requests of the account and the updater into calls on the lobby window, its IRC link,
 * its settings record and the game table window. One service link is made at construction and
 * shared by the account, the service windows and the updater. The service windows and the updater
 * are made when first asked for and then kept. There may be no table window, so each call that
 * touches it tests the pointer first.
 */
#include "lobby/ui/web_session.h"

#include <QCoreApplication>
#include <QScrollBar>
#include <utility>

#include "lobby/ui/lobby_link.h"
#include "lobby/ui/lobby_window.h"
#include "render/ui/table_window.h"
#include "text/ui/qt_text.h"
#include "web/ui/connect_dialog.h"
#include "web/ui/player_info_window.h"
#include "web/ui/profile_editor.h"
#include "web/ui/wait_box.h"

namespace qv::lobby {

// The header declares link_ before account_, so the link exists when the account is built on it
// and is destroyed after it.
WebSession::WebSession(LobbyWindow& lobby)
    : lobby_(lobby),
      link_(std::make_unique<web::ServiceLink>(web::configuredServiceRoot())),
      account_(std::make_unique<web::Account>(*link_, *this)) {
  // A stored 2 selects snooker; every other value, including an unknown one, falls back to pool.
  link_->setGameChoice(lobby_.settings().gameChoice == 2 ? web::GameChoice::Snooker : web::GameChoice::Pool);
  applyProxySettings();
  web::setWaitBoxMainWindow(&lobby_);
  // The wait box tells of a waited-on request's new tries; a background
  // job's (the tournament windows') are told in the lobby chat.
  QObject::connect(link_.get(), &web::ServiceLink::busyRetrying, &lobby_,
                   [this](int jobKind, int attempt, int tries, int waitMs) {
                     if (jobKind != 0) appendLobbyChat(web::busyRetryText(attempt, tries, waitMs), Qt::darkGray);
                   });
}

WebSession::~WebSession() {
  // The body runs before the members are destroyed, so the windows go while the link, account and
  // keyring they were built on still exist. A window already deleted has set its QPointer to null,
  // and deleting null does nothing.
  web::setWaitBoxMainWindow(nullptr);
  web::closeWaitBox();
  delete connectDialog_.data();
  delete playerInformation_.data();
  delete personalEditor_.data();
}

web::ConnectDialog& WebSession::connectDialog() {
  // The QPointer turns null if the dialog is destroyed elsewhere, so the next call makes a new one
  // instead of returning a dead reference.
  if (!connectDialog_) connectDialog_ = new web::ConnectDialog(*account_, *this, &keyring_, &lobby_);
  return *connectDialog_;
}

void WebSession::quickConnect() { connectDialog().quickConnect(); }

web::PlayerInfoWindow& WebSession::playerInformation() {
  if (!playerInformation_) playerInformation_ = new web::PlayerInfoWindow(*link_, &lobby_);
  return *playerInformation_;
}

web::ProfileEditor& WebSession::personalEditor() {
  if (!personalEditor_) personalEditor_ = new web::ProfileEditor(*link_, account_->session(), &lobby_);
  return *personalEditor_;
}

void WebSession::applyProxySettings() { link_->setProxy(web::proxyFromSettings(lobby_.settings())); }

void WebSession::applyLanguage() {
  if (connectDialog_) connectDialog_->applyLanguage();
  if (playerInformation_) playerInformation_->applyLanguage();
  if (personalEditor_) personalEditor_->applyLanguage();
}

void WebSession::setWindowsEnabled(bool enabled) {
  lobby_.setEnabled(enabled);
  if (render::TableWindow* table = lobby_.tableWindow()) table->setEnabled(enabled);
}

void WebSession::applyServerSettings(const web::ServerSettings& s) {
  if (render::TableWindow* table = lobby_.tableWindow())
    table->applyServiceSettings({.slidingStep = s.slidingStep, .spinGain = s.spinGain, .rollingDecay = s.rollingDecay},
                                {.spread = s.aimSpread, .wobbleDivisor = s.aimWobbleDivisor});
}

void WebSession::appendLobbyChat(const QString& line, const QColor& colour) { lobby_.appendChatLine(line, colour); }

void WebSession::appendGameChat(const QString& line, const QColor& colour) {
  lobby_.showChatLine(irc::ChatTarget::Game, QString(), line, colour);
}

void WebSession::ownNickChanged(const std::string& oldNick, const std::string& newNick) {
  // Connected, the server's confirmation of the new nick moves the own item.
  if (lobby_.link().changeOwnNick(newNick)) return;
  // With an unchanged nick the list item stays as it is, instead of being removed and inserted
  // again.
  if (oldNick == newNick) return;
  lobby_.removePlayer(oldNick);
  lobby_.insertPlayer(newNick);
}

void WebSession::clearPlayerList() { lobby_.clearPlayers(); }

void WebSession::connectToIrc(const web::IrcServer& server, const std::string& nick) {
  // The own item is listed from the login on, so the player's own
  // information is one click away; the channel's other players are added by
  // the lobby connection as they are seen.
  lobby_.link().connectTo(server, nick);
  // The base name ends before the first '^': "Ona^2" gives "Ona". Without a '^', find returns npos
  // and substr keeps the whole nick.
  lobby_.setOwnBaseName(nick.substr(0, nick.find('^')));
  lobby_.insertPlayer(nick);
  lobby_.refreshLobbyButtons();
}

void WebSession::sendIrcLine(const std::string& line) { lobby_.link().sendLine(line); }

void WebSession::scrollLobbyChatToEnd() { lobby_.scrollChatToEnd(); }

void WebSession::gameChoiceChanged(web::GameChoice game) {
  // Changes the record in memory only; the file is written by saveSettings.
  lobby_.settings().gameChoice = static_cast<std::int32_t>(game);
  lobby_.refreshLobbyButtons();
}

web::UpdateOutcome WebSession::checkVersion() {
  if (!updater_) {
    web::UpdatePaths paths = web::currentUpdatePaths();
    // The keys are read while paths is still whole, because the next statement moves it into the
    // updater.
    std::vector<web::signing::PublicKey> keys = web::trustedBuildKeys(paths.homeDir);
    updater_ = std::make_unique<web::ProgramUpdater>(*link_, *this, std::move(paths), std::move(keys));
  }
  return updater_->checkVersion();
}

bool WebSession::gameInProgress() {
  render::TableWindow* table = lobby_.tableWindow();
  return table && table->tableState().onlineGame;
}

void WebSession::reportGameAsDraw() { lobby_.link().endGameAsDraw(); }

bool WebSession::gameTableVisible() {
  const render::TableWindow* table = lobby_.tableWindow();
  return table && table->isVisible();
}

void WebSession::quitLobby(const std::string& reason) { lobby_.link().leaveWithReason(reason); }

bool WebSession::versionDialogOn() { return lobby_.settings().versionDialog != 0; }

std::string WebSession::loginName() {
  const std::string& stored = lobby_.settings().loginName;
  return stored.empty() ? account_->session().name : stored;
}

void WebSession::endProgram() {
  // Saved before quit, which makes the event loop return and so ends the program.
  lobby_.saveSettings();
  QCoreApplication::quit();
}

// The exchange empties the member, so the password is handed out once and later calls return an
// empty string.
std::string WebSession::takeLegacyPassword() { return std::exchange(legacyPassword_, {}); }

// Points at the lobby's own record: a caller's change takes effect there at once, but needs
// saveSettings to reach the file.
files::Settings* WebSession::settings() { return &lobby_.settings(); }

bool WebSession::saveSettings() { return lobby_.saveSettings(); }

}  // namespace qv::lobby
