/*
 * Runs the chat area, where one input line serves several chats. Each private tab carries a
 * pointer to its chat in the tab data, and chatOfTab leads from a tab index to the chat to use.
 * Selecting a tab runs tabChanged, which swaps the half-typed lines, shows the chat and clears its
 * unread mark. An entered line is classified and then either answered in the current chat or
 * passed on as a signal. Drafts and unread marks are keyed by chat pointer, so a chat's entries
 * must go when its tab closes.
 */
#include "lobby/ui/chat_panel.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "irc/chat_text.h"
#include "lobby/lobby_rules.h"
#include "text/ui/qt_text.h"

namespace qv::lobby {
namespace {

const QColor LobbyChatBackground(232, 232, 255);
const QColor PrivateChatBackground(255, 242, 242);
const QColor UnreadCaption(255, 0, 0);

ChatView* newChat(QWidget* parent, const char* name, const QColor& background) {
  auto* chat = new ChatView(parent);
  chat->setObjectName(QString::fromLatin1(name));
  paintBase(chat, background);
  return chat;
}

std::string baseOf(const QString& nick) { return std::string(irc::chatBaseName(ui::fromQString(nick))); }

}  // namespace

// Replaces just the Base colour in a copy of the widget's palette, so its other colours stay as
// they were.
void paintBase(QWidget* w, const QColor& colour) {
  QPalette pal = w->palette();
  pal.setColor(QPalette::Base, colour);
  w->setPalette(pal);
}

ChatPanel::ChatPanel(const std::string* ownBaseName, QWidget* parent) : QWidget(parent), ownBaseName_(ownBaseName) {
  setObjectName("chatPanel");
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  auto* tabRow = new QHBoxLayout;
  tabs_ = new QTabBar(this);
  tabs_->setObjectName("chatTabs");
  // The first tab becomes current as soon as it is added. The signal is connected further down, so
  // tabChanged does not run before the chats and the input exist.
  tabs_->addTab("#quorv");
  closeTabButton_ = new QToolButton(this);
  closeTabButton_->setObjectName("closeChatTab");
  closeTabButton_->setText("x");
  closeTabButton_->setFixedSize(18, 18);
  closeTabButton_->setEnabled(false);
  tabRow->addWidget(tabs_, 1);
  tabRow->addWidget(closeTabButton_);
  column->addLayout(tabRow);

  chats_ = new QStackedWidget(this);
  lobbyChat_ = newChat(chats_, "lobbyChat", LobbyChatBackground);
  chats_->addWidget(lobbyChat_);
  shownChat_ = lobbyChat_;
  column->addWidget(chats_, 1);
  input_ = new ChatInput(this);
  input_->setObjectName("lobbyInput");
  column->addWidget(input_);
  // Tab from the input lands here and completes a nick.
  tabNickButton_ = new QPushButton("tabnick", this);
  tabNickButton_->setObjectName("tabNickButton");
  // Zero size keeps the button out of sight while it can still take the focus; a hidden widget
  // would be skipped by the Tab key.
  tabNickButton_->setFixedSize(0, 0);
  tabNickButton_->installEventFilter(this);
  column->addWidget(tabNickButton_);
  setTabOrder(input_, tabNickButton_);
  rawLog_ = new QPlainTextEdit(this);
  rawLog_->setObjectName("rawLog");
  rawLog_->setReadOnly(true);
  rawLog_->hide();
  rawCommand_ = new QLineEdit(this);
  rawCommand_->setObjectName("rawCommand");
  rawCommand_->hide();
  column->addWidget(rawLog_);
  column->addWidget(rawCommand_);

  connect(tabs_, &QTabBar::currentChanged, this, &ChatPanel::tabChanged);
  connect(closeTabButton_, &QToolButton::clicked, this, &ChatPanel::closeCurrentTab);
  connect(input_, &ChatInput::lineEntered, this, &ChatPanel::lineEntered);
  connect(lobbyChat_, &ChatView::released, input_, [this] { input_->setFocus(); });
}

void ChatPanel::setConnected(bool connected) { connected_ = connected; }

// The opener is also stored because addPrivateTab hands it to chats created later; the loop
// reaches those already open.
void ChatPanel::setLinkOpener(ChatView::LinkOpener opener) {
  linkOpener_ = std::move(opener);
  lobbyChat_->setLinkOpener(linkOpener_);
  for (int i = 1; i < tabs_->count(); ++i)
    if (ChatView* chat = chatOfTab(i); chat && chat != lobbyChat_) chat->setLinkOpener(linkOpener_);
}

void ChatPanel::appendRawLine(const QString& line) { rawLog_->appendPlainText(line); }

// The result is null when a private tab has no chat in its data, so callers that may meet such a
// tab check for it.
ChatView* ChatPanel::chatOfTab(int index) const {
  if (!isPrivateChatTab(index, ui::fromQString(tabs_->tabText(index)))) return lobbyChat_;
  return qobject_cast<ChatView*>(tabs_->tabData(index).value<QObject*>());
}

ChatView* ChatPanel::currentChat() const { return chatOfTab(tabs_->currentIndex()); }

QString ChatPanel::currentPrivateNick() const {
  const int index = tabs_->currentIndex();
  return isPrivateChatTab(index, ui::fromQString(tabs_->tabText(index))) ? tabs_->tabText(index) : QString();
}

void ChatPanel::tabChanged(int index) {
  ChatView* chat = chatOfTab(index);
  if (!chat) chat = lobbyChat_;
  if (chat != shownChat_) {
    // The line typed so far belongs to the tab it was typed in.
    if (shownChat_) drafts_[shownChat_] = input_->text();
    // Taking the draft also removes it, so the shown chat has none stored. With "lab" typed in the
    // lobby, switching to a new private tab stores "lab" and empties the input; switching back
    // restores it.
    input_->setText(drafts_.take(chat));
    shownChat_ = chat;
  }
  chats_->setCurrentWidget(chat);
  setUnread(index, false);
  closeTabButton_->setEnabled(isPrivateChatTab(index, ui::fromQString(tabs_->tabText(index))));
}

// The lobby chat is left out, so its caption is not coloured. An invalid QColor returns a caption
// to the tab bar's default colour.
void ChatPanel::setUnread(int index, bool unread) {
  if (index < 0) return;
  ChatView* chat = chatOfTab(index);
  if (!chat || chat == lobbyChat_) return;
  if (unread) unread_.insert(chat);
  else unread_.remove(chat);
  tabs_->setTabTextColor(index, unread ? UnreadCaption : QColor());
}

bool ChatPanel::isUnread(const QString& nick) const {
  const int index = privateTabIndex(nick);
  return index > 0 && unread_.contains(chatOfTab(index));
}

// Starts at 1 because tab 0 is the lobby. Comparing base names finds a player's tab even when the
// rest of the nick has changed.
int ChatPanel::privateTabIndex(const QString& nick) const {
  const std::string base = baseOf(nick);
  for (int i = 1; i < tabs_->count(); ++i)
    if (isPrivateChatTab(i, ui::fromQString(tabs_->tabText(i))) && baseOf(tabs_->tabText(i)) == base) return i;
  return -1;
}

ChatView* ChatPanel::privateChat(const QString& nick) const {
  const int index = privateTabIndex(nick);
  return index > 0 ? chatOfTab(index) : nullptr;
}

int ChatPanel::addPrivateTab(const QString& nick) {
  ChatView* chat = newChat(chats_, "privateChat", PrivateChatBackground);
  chat->setLinkOpener(linkOpener_);
  connect(chat, &ChatView::released, input_, [this] { input_->setFocus(); });
  chats_->addWidget(chat);
  const int index = tabs_->addTab(nick);
  // The pointer must be in place before the tab is selected; otherwise tabChanged would find no
  // chat and fall back to the lobby's.
  tabs_->setTabData(index, QVariant::fromValue<QObject*>(chat));
  return index;
}

void ChatPanel::openPrivateChat(const QString& nick) {
  // No tab exists yet, so 1 stands for any place after the lobby tab. The test then depends on the
  // name alone and turns away empty ones and channel names.
  if (!isPrivateChatTab(1, ui::fromQString(nick))) return;
  int index = privateTabIndex(nick);
  if (index < 0) index = addPrivateTab(nick);
  else tabs_->setTabText(index, nick);
  tabs_->setCurrentIndex(index);
  input_->setFocus();
}

void ChatPanel::appendPrivateLine(const QString& nick, const QString& line, const QColor& colour) {
  if (!isPrivateChatTab(1, ui::fromQString(nick))) return;
  int index = privateTabIndex(nick);
  if (index < 0) {
    index = addPrivateTab(nick);
    // Only a newly created tab is selected. A line for an existing tab leaves the user where they
    // are typing.
    tabs_->setCurrentIndex(index);
  }
  chatOfTab(index)->appendChatLine(line, colour);
  setUnread(index, true);
  // Clearing the selected tab afterwards settles both cases: if the line went there the mark
  // disappears again, otherwise the other tab keeps it.
  setUnread(tabs_->currentIndex(), false);
}

void ChatPanel::renamePrivateTab(const QString& oldNick, const QString& newNick) {
  const int index = privateTabIndex(oldNick);
  // The new nick is tested too, because a tab renamed to an empty or channel name would count as a
  // lobby tab and lose the way to its chat. Only the caption changes; draft and unread mark stay
  // with the chat.
  if (index > 0 && isPrivateChatTab(index, ui::fromQString(newNick))) tabs_->setTabText(index, newNick);
}

// The selected tab decides where a line goes: an empty target means the lobby channel. The
// activity signal goes out first, so even a line that leads to nothing counts.
void ChatPanel::lineEntered(const QString& line) {
  emit userTyped();
  const QString target = currentPrivateNick();
  ChatView* chat = currentChat();
  const irc::LobbyInput action = irc::classifyLobbyInput(ui::fromQString(line), connected_, !target.isEmpty());
  switch (action.kind) {
    case irc::LobbyInputKind::Quit:
      emit quitEntered(action.text);
      break;
    case irc::LobbyInputKind::Clear:
      chat->clear();
      break;
    case irc::LobbyInputKind::SaveLog:
      emit saveLogRequested();
      break;
    case irc::LobbyInputKind::Help:
      chat->appendChatLine(ui::messageText(irc::MsgChatHelp), irc::ui::ChatGreen);
      break;
    case irc::LobbyInputKind::NotConnected:
      chat->appendChatLine(ui::messageText(irc::MsgNotConnected), irc::ui::ChatNavy);
      break;
    case irc::LobbyInputKind::VersionQuery:
      emit versionQueryEntered();
      break;
    case irc::LobbyInputKind::Send:
      if (target.isEmpty()) emit lobbyChatEntered(action.text);
      else emit privateChatEntered(target, action.text);
      break;
    case irc::LobbyInputKind::Nothing:
      break;
  }
}

void ChatPanel::closeCurrentTab() {
  const int index = tabs_->currentIndex();
  if (!isPrivateChatTab(index, ui::fromQString(tabs_->tabText(index)))) return;
  ChatView* chat = chatOfTab(index);
  // Select the lobby before removing the tab. That runs tabChanged, which moves shownChat_ off the
  // closing chat but also saves its half-typed line as a draft, so the draft can only be dropped
  // afterwards.
  tabs_->setCurrentIndex(0);
  tabs_->removeTab(index);
  if (chat) {
    drafts_.remove(chat);
    unread_.remove(chat);
    chats_->removeWidget(chat);
    // Taking a chat out of the stack does not delete it. Deletion waits for the event loop, so
    // events still being handled can finish with it.
    chat->deleteLater();
  }
}

// Focus arriving at the button means Tab was pressed in the input. Focus goes back before
// completion is requested, so the user can type on, and returning true keeps the button from
// handling the event itself.
bool ChatPanel::eventFilter(QObject* watched, QEvent* event) {
  if (watched == tabNickButton_ && event->type() == QEvent::FocusIn) {
    input_->setFocus();
    emit nickCompletionRequested();
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace qv::lobby
