#include "files/ui/saved_games_browser.h"

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <algorithm>
#include <system_error>

#include "files/game_record.h"
#include "files/home.h"
#include "render/ui/table_window.h"
#include "text/captions.h"
#include "text/cp1257.h"
#include "text/messages.h"
#include "text/ui/message_dialog.h"
#include "text/ui/qt_text.h"

namespace qv::files {

namespace {

QString caption(const char* lithuanian) {
  return QString::fromStdString(std::string(text::captionFor(text::language(), "TForm5", lithuanian)));
}

}  // namespace

SavedGamesBrowser::SavedGamesBrowser(Settings& settings, render::TableWindow& table, QWidget* parent)
    : QDialog(parent), settings_(settings), table_(table) {
  setObjectName(QStringLiteral("TForm5"));
  resize(520, 420);
  folderLabel_ = new QLabel(this);
  folderLabel_->setObjectName(QStringLiteral("Label1"));
  folderLabel_->setGeometry(8, 8, 460, 22);
  folderButton_ = new QToolButton(this);
  folderButton_->setObjectName(QStringLiteral("SpeedButton1"));
  folderButton_->setText(QStringLiteral("..."));
  folderButton_->setGeometry(476, 6, 34, 26);
  files_ = new QListWidget(this);
  files_->setObjectName(QStringLiteral("FileListBox1"));
  files_->setGeometry(8, 38, 200, 336);
  auto* group = new QGroupBox(this);
  group->setObjectName(QStringLiteral("GroupBox1"));
  group->setGeometry(216, 34, 296, 340);
  info_ = new QPlainTextEdit(group);
  info_->setObjectName(QStringLiteral("Memo1"));
  info_->setReadOnly(true);
  info_->setFont(QFont(QStringLiteral("Courier New"), 8));
  info_->setGeometry(6, 20, 284, 314);
  viewButton_ = new QPushButton(this);
  viewButton_->setObjectName(QStringLiteral("Button1"));
  viewButton_->setGeometry(300, 382, 100, 28);
  viewButton_->setDefault(true);
  closeButton_ = new QPushButton(this);
  closeButton_->setObjectName(QStringLiteral("Button2"));
  closeButton_->setGeometry(410, 382, 100, 28);
  applyLanguage();

  connect(folderButton_, &QToolButton::clicked, this, &SavedGamesBrowser::chooseFolder);
  connect(files_, &QListWidget::itemClicked, this,
          [this](QListWidgetItem* item) { selectFile(folder_ / item->text().toStdString()); });
  connect(files_, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem*) {
    if (viewButton_->isEnabled()) view();
  });
  connect(viewButton_, &QPushButton::clicked, this, &SavedGamesBrowser::view);
  connect(closeButton_, &QPushButton::clicked, this, &QDialog::close);
  connect(info_, &QPlainTextEdit::copyAvailable, this, [this](bool any) {
    // A selection in the info box goes to the clipboard at once.
    if (!any) return;
    QApplication::clipboard()->setText(info_->textCursor().selectedText());
    QTextCursor c = info_->textCursor();
    c.clearSelection();
    info_->setTextCursor(c);
    files_->setFocus();
  });
  viewButton_->setEnabled(false);
}

void SavedGamesBrowser::applyLanguage() {
  setWindowTitle(caption("Partijų peržiūra"));
  folderButton_->setToolTip(caption("Parinkti žaistų partijų katalogą"));
  if (auto* g = findChild<QGroupBox*>(QStringLiteral("GroupBox1"))) g->setTitle(caption("Informacija apie žaidimą:"));
  viewButton_->setText(caption("Peržiūrėti"));
  closeButton_->setText(caption("Uždaryti"));
}

void SavedGamesBrowser::setFolder(const std::filesystem::path& dir) {
  folder_ = dir;
  folderLabel_->setText(QString::fromStdString(dir.string()));
  refreshList();
}

void SavedGamesBrowser::refreshList() {
  files_->clear();
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder_, ec)) {
    if (entry.path().extension() == ".qvnt" && entry.is_regular_file(ec)) names.push_back(entry.path().filename().string());
  }
  // Names begin with the date: sorted, the newest come last.
  std::sort(names.begin(), names.end());
  for (const std::string& n : names) files_->addItem(QString::fromStdString(n));
  files_->scrollToBottom();
}

void SavedGamesBrowser::showEvent(QShowEvent* e) {
  if (parentWidget()) parentWidget()->setEnabled(false);
  std::error_code ec;
  std::filesystem::create_directories(gamesDir(), ec);
  const std::filesystem::path stored = settings_.recordFolder;
  if (!stored.empty() && std::filesystem::is_directory(stored, ec)) setFolder(stored);
  else setFolder(gamesDir());
  info_->clear();
  viewButton_->setEnabled(false);
  QDialog::showEvent(e);
}

void SavedGamesBrowser::closeEvent(QCloseEvent* e) {
  if (parentWidget()) parentWidget()->setEnabled(true);
  QDialog::closeEvent(e);
}

void SavedGamesBrowser::readInfo(const std::filesystem::path& path) {
  info_->clear();
  const RecordReadResult r = readGameRecord(path, ReadMode::Info);
  info_->setPlainText(ui::toQString(r.infoText));
  viewButton_->setEnabled(r.ok && r.viewEnabled);
  info_->moveCursor(QTextCursor::Start);
}

bool SavedGamesBrowser::selectFile(const std::filesystem::path& path) {
  if (table_.busyWithGame()) {
    ui::showMessage(181, ui::DialogIcon::Warning);
    return false;
  }
  selected_ = path;
  const auto items = files_->findItems(QString::fromStdString(path.filename().string()), Qt::MatchExactly);
  if (!items.isEmpty()) files_->setCurrentItem(items.front());
  readInfo(path);
  return viewButton_->isEnabled();
}

bool SavedGamesBrowser::view() {
  if (table_.busyWithGame()) {
    ui::showMessage(181, ui::DialogIcon::Warning);
    return false;
  }
  if (selected_.empty()) return false;
  RecordReadResult r = readGameRecord(selected_, ReadMode::Full);
  if (!r.ok) {
    ui::showMessage(182, ui::DialogIcon::Error);
    return false;
  }
  const std::string info = ui::fromQString(info_->toPlainText());
  table_.openReplay(std::move(r), info);
  close();
  return true;
}

void SavedGamesBrowser::openFromCommandLine(const std::filesystem::path& path) {
  folder_ = path.parent_path().empty() ? std::filesystem::current_path() : path.parent_path();
  folderLabel_->setText(QString::fromStdString(folder_.string()));
  refreshList();
  if (selectFile(path)) view();
}

void SavedGamesBrowser::chooseFolder() {
  const QString dir = QFileDialog::getExistingDirectory(this, ui::messageText(183), QString::fromStdString(folder_.string()));
  if (dir.isEmpty()) return;
  setFolder(dir.toStdString());
  settings_.recordFolder = text::utf8ToCp1257(dir.toStdString());
  saveSettings(settingsPath(), settings_);
  activateWindow();
  viewButton_->setEnabled(false);
  info_->clear();
}

QString SavedGamesBrowser::infoText() const { return info_->toPlainText(); }
bool SavedGamesBrowser::viewEnabled() const { return viewButton_->isEnabled(); }

}  // namespace qv::files
