// The lobby's chat area: the tab strip (the lobby channel, then one tab per
// private chat) with its close button, the chat text of the selected tab, the
// one-line input and the hidden raw log. Every tab keeps its own chat text and
// its own half-typed input line.
#pragma once

#include <QHash>
#include <QString>
#include <QWidget>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTabBar;
class QTextBrowser;
class QToolButton;

namespace qv::lobby {

class ChatPanel : public QWidget {
  Q_OBJECT
 public:
  explicit ChatPanel(QWidget* parent);

  QTextBrowser* lobbyChat() const { return lobbyChat_; }
  QLineEdit* input() const { return input_; }
  QTabBar* tabs() const { return tabs_; }

  // Selects the player's private tab, creating it when missing, and focuses
  // the input.
  void openPrivateChat(const QString& baseName);
  // The chat text of a private tab; null when there is none.
  QTextBrowser* privateChat(const QString& baseName) const;
  // The chat text the selected tab shows.
  QTextBrowser* currentChat() const;
  // Closes the selected private tab; the lobby tab stays.
  void closeCurrentTab();

 signals:
  // Tab was pressed in the input: complete the nick being typed.
  void nickCompletionRequested();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QTextBrowser* chatOfTab(int index) const;
  void tabChanged(int index);

  QTabBar* tabs_ = nullptr;
  QToolButton* closeTabButton_ = nullptr;
  QStackedWidget* chats_ = nullptr;
  QTextBrowser* lobbyChat_ = nullptr;
  QLineEdit* input_ = nullptr;
  QPushButton* tabNickButton_ = nullptr;
  QPlainTextEdit* rawLog_ = nullptr;
  QLineEdit* rawCommand_ = nullptr;
  // The chat whose input line is showing, and the lines typed in the others.
  QTextBrowser* shownChat_ = nullptr;
  QHash<QTextBrowser*, QString> drafts_;
};

// The list and chat background of the lobby, and the private chats'.
void paintBase(QWidget* w, const QColor& colour);

}  // namespace qv::lobby
