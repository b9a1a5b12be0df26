// The lobby's chat area: the tab strip (the lobby channel, then one tab per
// private chat) with its close button, the chat text of the selected tab, the
// one-line input and the hidden raw log. Every tab keeps its own chat text and
// its own half-typed input line.
//
// Typed lines are judged here: clearing, help and the offline note are done
// here; everything that needs the connection or the window goes out as a
// signal. Nothing is sent from here.
#pragma once

#include <QColor>
#include <QHash>
#include <QSet>
#include <QString>
#include <QWidget>
#include <string>

#include "irc/ui/chat_input.h"
#include "irc/ui/chat_view.h"

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTabBar;
class QToolButton;

namespace qv::lobby {

using irc::ui::ChatInput;
using irc::ui::ChatView;

class ChatPanel : public QWidget {
  Q_OBJECT
 public:
  // `ownBaseName` is the own player's name, read when an own line is shown.
  ChatPanel(const std::string* ownBaseName, QWidget* parent);

  ChatView* lobbyChat() const { return lobbyChat_; }
  ChatInput* input() const { return input_; }
  QTabBar* tabs() const { return tabs_; }

  // Whether lines can be sent; offline they get the "not connected" note.
  void setConnected(bool connected);
  bool isConnected() const { return connected_; }

  // Selects the player's private tab, creating it when missing, and focuses
  // the input. Tabs are matched by base name; an existing tab takes `nick`.
  void openPrivateChat(const QString& nick);
  // A received private line: the sender's tab is created (and selected) when
  // missing; the line goes into it and the tab is unread unless selected.
  void appendPrivateLine(const QString& nick, const QString& line, const QColor& colour);
  // A player changed nick: a private tab of the same base name follows.
  void renamePrivateTab(const QString& oldNick, const QString& newNick);
  // The chat text of a private tab (by base name); null when there is none.
  ChatView* privateChat(const QString& nick) const;
  // The nick of the selected private tab; empty on the lobby tab.
  QString currentPrivateNick() const;
  bool isUnread(const QString& nick) const;
  // The chat text the selected tab shows.
  ChatView* currentChat() const;
  // Closes the selected private tab; the lobby tab stays.
  void closeCurrentTab();
  // Who opens a pressed web address in any of the chats.
  void setLinkOpener(ChatView::LinkOpener opener);

  // The raw IRC log, kept for "/save".
  void appendRawLine(const QString& line);
  QPlainTextEdit* rawLog() const { return rawLog_; }
  // The hidden line whose text goes to the server as it stands.
  QLineEdit* rawCommand() const { return rawCommand_; }

 signals:
  // Tab was pressed in the input: complete the nick being typed.
  void nickCompletionRequested();
  // Any line entered: the lobby is not idle.
  void userTyped();
  // Text for the lobby channel; the shell sends it and shows the own line.
  void lobbyChatEntered(const std::string& text);
  // Text for a player's private tab; likewise.
  void privateChatEntered(const QString& nick, const std::string& text);
  void versionQueryEntered();
  // "/quit": leave with the reason (empty for none) and close the lobby.
  void quitEntered(const std::string& reason);
  void saveLogRequested();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  ChatView* chatOfTab(int index) const;
  int privateTabIndex(const QString& nick) const;
  int addPrivateTab(const QString& nick);
  void tabChanged(int index);
  void setUnread(int index, bool unread);
  void lineEntered(const QString& line);

  const std::string* ownBaseName_ = nullptr;
  bool connected_ = false;
  QTabBar* tabs_ = nullptr;
  QToolButton* closeTabButton_ = nullptr;
  QStackedWidget* chats_ = nullptr;
  ChatView* lobbyChat_ = nullptr;
  ChatInput* input_ = nullptr;
  QPushButton* tabNickButton_ = nullptr;
  QPlainTextEdit* rawLog_ = nullptr;
  QLineEdit* rawCommand_ = nullptr;
  ChatView::LinkOpener linkOpener_;
  // The chat whose input line is showing, and the lines typed in the others.
  ChatView* shownChat_ = nullptr;
  QHash<ChatView*, QString> drafts_;
  QSet<ChatView*> unread_;
};

// The list and chat background of the lobby, and the private chats'.
void paintBase(QWidget* w, const QColor& colour);

}  // namespace qv::lobby
