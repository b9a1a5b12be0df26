// SavedGamesBrowser: the saved-games browser. Lists the record files of a folder, shows
// a record's statistics and opens it in the table window as a replay.
#pragma once

#include <QDialog>
#include <filesystem>

#include "files/settings.h"

class QLabel;
class QListWidget;
class QListWidgetItem;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

namespace qv::render {
class TableWindow;
}

namespace qv::files {

class SavedGamesBrowser : public QDialog {
  Q_OBJECT
 public:
  SavedGamesBrowser(Settings& settings, render::TableWindow& table, QWidget* parent = nullptr);

  // The folder shown: the settings' record folder, or games/ in the home
  // folder when that can't be listed.
  std::filesystem::path folder() const { return folder_; }
  void refreshList();
  // Selects a file and reads its statistics (as a click on it does).
  bool selectFile(const std::filesystem::path& path);
  // "Peržiūrėti": opens the selected record as a replay. False when it
  // couldn't (a game is running, or the record fails its full read).
  bool view();
  // The program was started with a record file: open it at once.
  void openFromCommandLine(const std::filesystem::path& path);

  void applyLanguage();
  QString infoText() const;
  bool viewEnabled() const;

 protected:
  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

 private:
  void chooseFolder();
  void setFolder(const std::filesystem::path& dir);
  void readInfo(const std::filesystem::path& path);

  Settings& settings_;
  render::TableWindow& table_;
  std::filesystem::path folder_;
  std::filesystem::path selected_;
  QLabel* folderLabel_ = nullptr;
  QToolButton* folderButton_ = nullptr;
  QListWidget* files_ = nullptr;
  QPlainTextEdit* info_ = nullptr;
  QPushButton* viewButton_ = nullptr;
  QPushButton* closeButton_ = nullptr;
};

}  // namespace qv::files
