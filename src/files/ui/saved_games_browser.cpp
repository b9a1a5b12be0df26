/*
 * Lets the user pick a folder, lists its record files and shows the statistics of the chosen one
 * before handing it to the replay target. Showing the dialog sets the folder and fills the list; a
 * click leads to selectFile, which remembers the path and reads it in info mode. The view button's
 * enabled state carries the outcome of that read, and view() then reads the remembered path again
 * in full. Both selecting and viewing are refused while the replay target is busy with a game.
 */
#include "files/ui/saved_games_browser.h"

#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <system_error>

#include "files/game_record.h"
#include "files/home.h"
#include "files/ui/replay_target.h"
#include "text/ui/captioned.h"
#include "text/ui/message_dialog.h"
#include "text/ui/qt_text.h"

namespace qv::files {

namespace {

constexpr int MsgNotWhilePlaying = 181;
constexpr int MsgRecordUnreadable = 182;
constexpr int MsgBrowseForFolder = 183;

// File names on this platform are UTF-8.
QString fromPath(const std::filesystem::path& p) { return QString::fromStdString(p.string()); }
// toStdString yields UTF-8, the counterpart of fromStdString above, so a name survives the trip
// through the list and back to a path.
std::filesystem::path toPath(const QString& s) { return std::filesystem::path(s.toStdString()); }

}  // namespace

// Settings and replay target are kept by reference, so both must outlive the dialog.
SavedGamesBrowser::SavedGamesBrowser(Settings& settings, ReplayTarget& replays, QWidget* parent)
    : QDialog(parent), settings_(settings), replays_(replays) {
  setObjectName(QStringLiteral("TForm5"));
  setWindowModality(Qt::ApplicationModal);
  captions_.windowTitle(this, "Partijų peržiūra");

  auto* outer = new QVBoxLayout(this);
  auto* folderRow = new QHBoxLayout;
  // Shows the folder itself; its designed text is a placeholder.
  folderLabel_ = new QLabel(this);
  folderLabel_->setObjectName(QStringLiteral("Label1"));
  folderLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  folderButton_ = ui::hinted<QToolButton>(this, captions_, "SpeedButton1", "Parinkti žaistų partijų katalogą");
  folderButton_->setText(QStringLiteral("..."));
  folderRow->addWidget(folderLabel_, 1);
  folderRow->addWidget(folderButton_);
  outer->addLayout(folderRow);

  auto* body = new QHBoxLayout;
  fileList_ = new QListWidget(this);
  fileList_->setObjectName(QStringLiteral("FileListBox1"));
  // Whole names: the list widens to them (a horizontal scroll bar beyond that).
  fileList_->setTextElideMode(Qt::ElideNone);
  fileList_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  body->addWidget(fileList_, 1);
  infoGroup_ = ui::captioned<QGroupBox>(this, captions_, "GroupBox1", "Informacija apie žaidimą:");
  auto* infoLayout = new QVBoxLayout(infoGroup_);
  infoBox_ = new QPlainTextEdit(infoGroup_);
  infoBox_->setObjectName(QStringLiteral("Memo1"));
  infoBox_->setReadOnly(true);
  infoBox_->setFont(QFont(QStringLiteral("Courier New"), 8));
  infoBox_->setMinimumSize(284, 314);
  // Mouse events of a scrolling text widget arrive at its viewport, so a filter on infoBox_ itself
  // would miss the button release.
  infoBox_->viewport()->installEventFilter(this);
  infoLayout->addWidget(infoBox_);
  body->addWidget(infoGroup_, 1);
  outer->addLayout(body, 1);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  viewButton_ = ui::captioned<QPushButton>(this, captions_, "Button1", "Peržiūrėti");
  viewButton_->setDefault(true);
  closeButton_ = ui::captioned<QPushButton>(this, captions_, "Button2", "Uždaryti");
  buttons->addWidget(viewButton_);
  buttons->addWidget(closeButton_);
  outer->addLayout(buttons);

  connect(folderButton_, &QToolButton::clicked, this, &SavedGamesBrowser::pickFolder);
  // The list holds bare file names, so the folder is joined on again here.
  connect(fileList_, &QListWidget::itemClicked, this,
          [this](QListWidgetItem* item) { selectFile(folder_ / toPath(item->text())); });
  // The first click of a double click has already run selectFile, so the button state tells
  // whether that record can be viewed.
  connect(fileList_, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem*) {
    if (viewButton_->isEnabled()) view();
  });
  connect(viewButton_, &QPushButton::clicked, this, &SavedGamesBrowser::view);
  connect(closeButton_, &QPushButton::clicked, this, &QDialog::close);
  // Stays disabled until readInfo accepts a record.
  viewButton_->setEnabled(false);
}

void SavedGamesBrowser::applyLanguage() { captions_.apply(text::language()); }

void SavedGamesBrowser::openBrowser() {
  // show() does nothing when the browser is already visible; the next two calls then bring it to
  // the front.
  show();
  raise();
  activateWindow();
}

// Changes only what is displayed; chooseFolder is the one that also stores the folder in the
// settings.
void SavedGamesBrowser::setFolder(const std::filesystem::path& dir) {
  folder_ = dir;
  folderLabel_->setText(fromPath(dir));
  refreshList();
}

void SavedGamesBrowser::refreshList() {
  fileList_->clear();
  std::vector<std::filesystem::path> names;
  std::error_code ec;
  // With the error code given, a folder that can't be opened yields an empty range and so an empty
  // list instead of an exception.
  for (const auto& entry : std::filesystem::directory_iterator(folder_, ec)) {
    if (entry.path().extension() == ".qvnt" && entry.is_regular_file(ec)) names.push_back(entry.path().filename());
  }
  // Names begin with the date: sorted, the newest come last.
  std::sort(names.begin(), names.end());
  for (const std::filesystem::path& n : names) fileList_->addItem(fromPath(n));
  fitListToNames();
  fileList_->scrollToBottom();
}

void SavedGamesBrowser::fitListToNames() {
  const QFontMetrics fm(fileList_->font());
  // A sample name sets the least width, so an empty folder or short names don't collapse the list.
  int widest = fm.horizontalAdvance(QStringLiteral("0000-00-00_00-00-00_NIEKAS.qvnt"));
  for (int i = 0; i < fileList_->count(); ++i)
    widest = std::max(widest, fm.horizontalAdvance(fileList_->item(i)->text()));
  // Text width plus both frame edges, the vertical scroll bar and a margin: a 230 pixel name with
  // a frame of 1 and a bar of 16 needs 230 + 2 + 16 + 12 = 260.
  int room = widest + 2 * fileList_->frameWidth() + fileList_->verticalScrollBar()->sizeHint().width() + 12;
  // Past half the screen the list scrolls sideways instead.
  if (const QScreen* s = screen()) room = std::min(room, s->availableGeometry().width() / 2);
  fileList_->setMinimumWidth(room);
}

void SavedGamesBrowser::showEvent(QShowEvent* e) {
  std::error_code ec;
  // Created before the choice below, so that the fallback folder normally exists when it is
  // listed. Failure is ignored, and the list is then simply empty.
  std::filesystem::create_directories(gamesDir(), ec);
  const std::filesystem::path stored = recordFolderPath(settings_);
  if (!stored.empty() && std::filesystem::is_directory(stored, ec)) setFolder(stored);
  else setFolder(gamesDir());
  infoBox_->clear();
  // setFolder rebuilds the list without a chosen record, so the statistics and the button have to
  // be reset along with it.
  viewButton_->setEnabled(false);
  QDialog::showEvent(e);
}

bool SavedGamesBrowser::eventFilter(QObject* watched, QEvent* event) {
  // Releasing the mouse over the info box copies what it selected.
  if (watched == infoBox_->viewport() && event->type() == QEvent::MouseButtonRelease) {
    QTextCursor c = infoBox_->textCursor();
    if (c.hasSelection()) {
      // Qt separates the paragraphs of a selection with U+2029, which other programs wouldn't take
      // as a line break.
      QApplication::clipboard()->setText(c.selectedText().replace(QChar::ParagraphSeparator, QLatin1Char('\n')));
      c.clearSelection();
      // textCursor() returned a copy, so the cleared selection shows only once the cursor is set
      // back.
      infoBox_->setTextCursor(c);
    }
    fileList_->setFocus();
  }
  // The event is passed on, so the text box still finishes its own mouse handling.
  return QDialog::eventFilter(watched, event);
}

void SavedGamesBrowser::readInfo(const std::filesystem::path& path) {
  infoBox_->clear();
  const RecordReadResult r = readGameRecord(path, ReadMode::Info);
  infoBox_->setPlainText(ui::toQString(r.infoText));
  // The info text is shown even when the read fails; only the button depends on success.
  viewButton_->setEnabled(r.ok && r.viewEnabled);
  infoBox_->moveCursor(QTextCursor::Start);
}

// A refusal leaves the earlier selection and its statistics as they were. Otherwise the result
// says whether the record can be viewed.
bool SavedGamesBrowser::selectFile(const std::filesystem::path& path) {
  if (replays_.busyWithGame()) {
    ui::showMessage(MsgNotWhilePlaying, ui::DialogIcon::Warning);
    return false;
  }
  selected_ = path;
  // Highlighting is optional: a path that isn't in the list is still read. Setting the current
  // item doesn't emit itemClicked, so this function isn't entered again.
  const auto items = fileList_->findItems(fromPath(path.filename()), Qt::MatchExactly);
  if (!items.isEmpty()) fileList_->setCurrentItem(items.front());
  readInfo(path);
  return viewButton_->isEnabled();
}

bool SavedGamesBrowser::view() {
  if (replays_.busyWithGame()) {
    ui::showMessage(MsgNotWhilePlaying, ui::DialogIcon::Warning);
    return false;
  }
  if (selected_.empty()) return false;
  // The info read isn't enough for a replay, and this full read can fail even though the button
  // was enabled. The browser then stays open with the message.
  RecordReadResult r = readGameRecord(selected_, ReadMode::Full);
  if (!r.ok) {
    ui::showMessage(MsgRecordUnreadable, ui::DialogIcon::Error);
    return false;
  }
  const std::string info = ui::fromQString(infoBox_->toPlainText());
  // Closed first: the replay's window must not open under a modal browser.
  close();
  replays_.openReplay(std::move(r), info);
  return true;
}

void SavedGamesBrowser::openFromCommandLine(const std::filesystem::path& path) {
  // A bare file name has no parent path, so the working directory is listed. setFolder isn't
  // needed here, and the stored record folder remains unchanged.
  folder_ = path.parent_path().empty() ? std::filesystem::current_path() : path.parent_path();
  folderLabel_->setText(fromPath(folder_));
  refreshList();
  if (selectFile(path)) view();
}

void SavedGamesBrowser::pickFolder() {
  const QString dir = QFileDialog::getExistingDirectory(this, ui::messageText(MsgBrowseForFolder), fromPath(folder_));
  // An empty string means the picker was cancelled; folder, selection and settings stay as they
  // are.
  if (dir.isEmpty()) return;
  chooseFolder(toPath(dir));
  activateWindow();
}

// The new folder is shown even when storing it fails, so false concerns only remembering it.
// Clearing the selection keeps view() from opening a record of the previous folder.
bool SavedGamesBrowser::chooseFolder(const std::filesystem::path& dir) {
  setFolder(dir);
  viewButton_->setEnabled(false);
  infoBox_->clear();
  selected_.clear();
  if (!storeRecordFolder(settings_, dir)) return false;
  return saveSettings(settingsPath(), settings_);
}

QString SavedGamesBrowser::infoText() const { return infoBox_->toPlainText(); }
bool SavedGamesBrowser::viewEnabled() const { return viewButton_->isEnabled(); }

}  // namespace qv::files
