// LobbyWindow: the lobby, the program's main window. Closing it ends the program.
//
// It owns the in-memory settings record; every other window reads and writes
// settings through it.
#pragma once

#include "files/ui/saved_games_browser.h"

#include <QMainWindow>
#include <QPointer>
#include <QUrl>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "files/local_lists.h"
#include "files/settings.h"
#include "irc/lobby_effects.h"
#include "lobby/player_list.h"
#include "web/site_links.h"
#include "lobby/ui/lobby_menus.h"
#include "text/ui/caption_binder.h"
#include "sim/table.h"
#include "text/messages.h"

class QAction;
class QListWidget;
class QTimer;

namespace qv::render {
class TableWindow;
}

namespace qv::files {
class ReplayTarget;
}

namespace qv::lobby {

using web::SitePage;

class ChatPanel;
class OfferPanel;
class PlayerPanel;
class SettingsDialog;
class AboutBox;
class IgnoreListDialog;
class WebSession;
class LobbyLink;

class ComputerOpponent;
class LobbyWindow : public QMainWindow {
  Q_OBJECT
 public:
  LobbyWindow(files::Settings settings, files::DeveloperFlags flags, QWidget* parent = nullptr);
  ~LobbyWindow() override;

  files::Settings& settings() { return settings_; }
  const files::DeveloperFlags& flags() const { return flags_; }
  // Saves the settings record; false when the file could not be written.
  bool saveSettings();

  // The windows start-up creates after the lobby, handed over as they are made.
  void setTableWindow(std::unique_ptr<render::TableWindow> window);
  render::TableWindow* tableWindow() const { return table_.get(); }
  void setSettingsDialog(SettingsDialog* dialog);
  void setSavedGamesBrowser(files::SavedGamesBrowser* browser);
  files::SavedGamesBrowser* savedGamesBrowser() const { return savedGames_; }
  // The saved-games browser hands its records to the table window through this.
  files::ReplayTarget& replayTarget() { return *replayTarget_; }
  // Shows the saved-games browser (modal).
  void openSavedGames();
  void setAboutBox(AboutBox* dialog);
  void setIgnoreListDialog(IgnoreListDialog* dialog);
  SettingsDialog* settingsDialog() const;
  AboutBox* aboutBox() const;
  IgnoreListDialog* ignoreListDialog() const;

  // The language menu: store, retitle every window, save.
  void switchLanguage(text::Language lang);
  // Re-applies the captions of every window in the active language.
  void applyLanguageEverywhere();

  // "Treniruotė" -> "Pulas-8" / "Snukeris".
  void startPracticeGame(sim::GameKind kind);
  // "Against the computer": a computer player joins the lobby and challenges
  // the logged-in player; its challenge is accepted at once.
  void playComputer();
  // The computer player's name while one runs.
  std::optional<std::string> computerPlayerName() const;

  // A line in the lobby chat in the given colour.
  void appendChatLine(const QString& line, const QColor& colour);
  void scrollChatToEnd();

  // The web service: link, account and the windows that use it.
  WebSession& web() { return *web_; }
  // The IRC connection of the lobby.
  LobbyLink& link() { return *link_; }

  // The player list (items in the list-item form) and its sort mode.
  void insertPlayer(std::string_view nickWithoutSuffix);
  void removePlayer(std::string_view nickWithoutSuffix);
  void clearPlayers();
  // The item of `from` replaced by `to`'s at its sorted place (a nick change).
  void replacePlayer(std::string_view from, std::string_view to);
  // A whole names batch: the list re-sorted by the sort mode.
  void setPlayers(std::vector<std::string> items);
  // Both offer lists, as items; selections are kept where the item stays.
  void showOffers(const std::vector<std::string>& offersToMe, const std::vector<std::string>& myOffers);
  // A challenge arrived: with nothing selected in offers to me, its first.
  void selectFirstOfferToMe();
  // The blink of a challenge (498), a refusal (499) or both (500); none when
  // its page is showing in the active lobby.
  void blinkForOffers(int code);
  void sameComputerChallenge();

  // The "Kita" page's challenge settings as they stand.
  struct ChallengeSettings {
    bool refuseAll = false;
    std::string reason;  // Windows-1257
    bool ratingFilter = false;
    int ratingFrom = 1000;
    int ratingTo = 3000;
  };
  ChallengeSettings challengeSettings() const;

  // The connection's state on the menus, the connect button and the caption.
  void setConnectedState(bool connected);
  // The player name of the current login.
  void setOwnBaseName(const std::string& name);
  const std::string& ownBaseName() const { return ownBaseName_; }
  // A line of the lobby connection for the lobby chat, a private tab (peer:
  // the player's nick text) or the table window's chat.
  void showChatLine(irc::ChatTarget target, const QString& peer, const QString& line, const QColor& colour);
  // A private line arrived: the player's tab exists and is shown.
  void showPrivateTab(const QString& peerNick);
  // A player changed nick: a private tab follows.
  void renamePrivateTab(const QString& oldNick, const QString& newNick);
  // A player written to is gone: the notice in the player's tab, if open.
  void noSuchPlayer(const QString& ircNick, const QString& notice);
  // An online game's table was shown: the lobby stops blinking and its
  // buttons follow.
  void onlineGameStarted();
  // The connection dropped: message 41 in a shown game window as well.
  void connectionLost();
  // A game is being played or watched in the table window.
  bool tableBusy() const;
  std::vector<std::string> playerItems() const;
  SortMode sortMode() const;

  // Opens (or shows) the private chat tab of a player (nick without suffix).
  void openPrivateChat(const QString& nick);
  ChatPanel& chatPanel() const { return *chatPanel_; }

  // Recomputes the action buttons and the caption; returns the selected item.
  std::string refreshLobbyButtons();

  // Blinking of the offer page captions: 499 "Siūlau aš", 498 "Siūlo man", 500 both.
  void startBlink(int code);

  // Performs an input action after the current key event (8 clear the lobby
  // input, 9 caret to its end).
  void deferInputAction(int code);

  // Hints after 500 ms when the setting is on, after 1000000 ms otherwise.
  void applyHintSetting();
  bool isConnected() const { return connected_; }
  // "Atsijungti" and the connect button while connected: a running game's
  // table closes, then the quit with message 152.
  void disconnectFromLobby();

  // The site's address for help and home pages.
  static QString siteBaseUrl();
  // A page of the site in the interface language.
  QUrl siteUrl(SitePage page) const;
  // Opens a web address in the system's web browser; a hook set here gets it
  // instead (tests).
  static void openWebPage(const QUrl& url);
  using WebPageHook = std::function<void(const QUrl&)>;
  static WebPageHook setWebPageHook(WebPageHook hook);

 signals:

  // Emitted once when the lobby has closed; the program then ends.
  void closed();

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void buildMenus();
  void buildToolbar();
  void buildCentral();
  void connectPlayerPanel();
  void placeFromSettings();
  void rememberGeometry();
  void applyFlagsToMenus();
  void showSortCaptions();
  void sortButtonClicked(bool nameButton);
  void rebuildPlayerList(const std::vector<std::string>& items);
  void offerPageChanged(int index);
  void blinkTick();
  void ignoreSelected(bool add);
  void toggleIgnoring();
  void chooseRenderer(bool openGl);
  void openSitePage(SitePage page);
  void connectButtonTriggered();
  void completeNick();
  void fillOfferList(QListWidget* list, const std::vector<std::string>& items);
  std::vector<std::string> itemsOf(const QListWidget* list) const;
  void challengeSettingsChanged();
  void saveRawLog();
  void appendPrivateChatLine(const QString& peerNick, const QString& line, const QColor& colour);
  void appendGameChatLine(const QString& line, const QColor& colour);

  files::Settings settings_;
  files::DeveloperFlags flags_;
  ui::CaptionBinder captions_{"TForm3"};
  bool connected_ = false;  // set by the IRC layer
  // The base name of the current login (the own item, the caption).
  std::string ownBaseName_;

  std::unique_ptr<render::TableWindow> table_;
  ComputerOpponent* computer_ = nullptr;
  std::unique_ptr<WebSession> web_;
  LobbyLink* link_ = nullptr;
  std::unique_ptr<files::ReplayTarget> replayTarget_;
  QPointer<SettingsDialog> settingsDialog_;
  QPointer<files::SavedGamesBrowser> savedGames_;
  QPointer<AboutBox> aboutBox_;
  QPointer<IgnoreListDialog> ignoreListDialog_;

  LobbyMenus menus_;
  LobbyToolbar toolbar_;
  ChatPanel* chatPanel_ = nullptr;
  PlayerPanel* playerPanel_ = nullptr;
  OfferPanel* offerPanel_ = nullptr;

  QTimer* blinkTimer_ = nullptr;
  QTimer* secondTimer_ = nullptr;
  int blinkCode_ = 0;
  bool blinkPhase_ = false;
  FocusedList focusedList_ = FocusedList::None;
  bool closedOnce_ = false;
};

}  // namespace qv::lobby
