#include "lobby/ui/chat_panel.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTextBrowser>
#include <QToolButton>
#include <QVBoxLayout>

#include "lobby/lobby_rules.h"
#include "text/ui/qt_text.h"

namespace qv::lobby {
namespace {

const QColor LobbyChatBackground(232, 232, 255);
const QColor PrivateChatBackground(255, 242, 242);

QTextBrowser* newChat(QWidget* parent, const char* name, const QColor& background) {
  auto* chat = new QTextBrowser(parent);
  chat->setObjectName(QString::fromLatin1(name));
  chat->setReadOnly(true);
  chat->setOpenLinks(false);
  paintBase(chat, background);
  return chat;
}

}  // namespace

void paintBase(QWidget* w, const QColor& colour) {
  QPalette pal = w->palette();
  pal.setColor(QPalette::Base, colour);
  w->setPalette(pal);
}

ChatPanel::ChatPanel(QWidget* parent) : QWidget(parent) {
  setObjectName("chatPanel");
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  auto* tabRow = new QHBoxLayout;
  tabs_ = new QTabBar(this);
  tabs_->setObjectName("chatTabs");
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
  input_ = new QLineEdit(this);
  input_->setObjectName("lobbyInput");
  input_->setMaxLength(200);
  column->addWidget(input_);
  // Tab from the input lands here and completes a nick.
  tabNickButton_ = new QPushButton("tabnick", this);
  tabNickButton_->setObjectName("tabNickButton");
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
}

QTextBrowser* ChatPanel::chatOfTab(int index) const {
  if (!isPrivateChatTab(index, ui::fromQString(tabs_->tabText(index)))) return lobbyChat_;
  return qobject_cast<QTextBrowser*>(tabs_->tabData(index).value<QObject*>());
}

QTextBrowser* ChatPanel::currentChat() const { return chatOfTab(tabs_->currentIndex()); }

void ChatPanel::tabChanged(int index) {
  QTextBrowser* chat = chatOfTab(index);
  if (!chat) chat = lobbyChat_;
  if (chat != shownChat_) {
    // The line typed so far belongs to the tab it was typed in.
    if (shownChat_) drafts_[shownChat_] = input_->text();
    input_->setText(drafts_.take(chat));
    shownChat_ = chat;
  }
  chats_->setCurrentWidget(chat);
  closeTabButton_->setEnabled(isPrivateChatTab(index, ui::fromQString(tabs_->tabText(index))));
}

QTextBrowser* ChatPanel::privateChat(const QString& baseName) const {
  for (int i = 1; i < tabs_->count(); ++i)
    if (tabs_->tabText(i) == baseName) return chatOfTab(i);
  return nullptr;
}

void ChatPanel::openPrivateChat(const QString& baseName) {
  for (int i = 1; i < tabs_->count(); ++i) {
    if (tabs_->tabText(i) == baseName) {
      tabs_->setCurrentIndex(i);
      input_->setFocus();
      return;
    }
  }
  QTextBrowser* chat = newChat(chats_, "privateChat", PrivateChatBackground);
  chats_->addWidget(chat);
  const int index = tabs_->addTab(baseName);
  tabs_->setTabData(index, QVariant::fromValue<QObject*>(chat));
  tabs_->setCurrentIndex(index);
  input_->setFocus();
}

void ChatPanel::closeCurrentTab() {
  const int index = tabs_->currentIndex();
  if (!isPrivateChatTab(index, ui::fromQString(tabs_->tabText(index)))) return;
  QTextBrowser* chat = chatOfTab(index);
  tabs_->setCurrentIndex(0);
  tabs_->removeTab(index);
  if (chat) {
    drafts_.remove(chat);
    chats_->removeWidget(chat);
    chat->deleteLater();
  }
}

bool ChatPanel::eventFilter(QObject* watched, QEvent* event) {
  if (watched == tabNickButton_ && event->type() == QEvent::FocusIn) {
    input_->setFocus();
    emit nickCompletionRequested();
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace qv::lobby
