// SavedGamesBrowser: the saved-games browser. Lists the record files of a folder, shows
// a record's statistics and hands a record to the replay viewer.
#pragma once

#include <QDialog>
#include <filesystem>

#include "files/settings.h"
#include "text/ui/caption_binder.h"

class QGroupBox;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

namespace qv::files {

class ReplayTarget;

class SavedGamesBrowser : public QDialog {
  Q_OBJECT
 public:
  // The browser is modal over the whole program while shown; it never
  // disables its parent (that would disable the browser itself).
  SavedGamesBrowser(Settings& settings, ReplayTarget& replays, QWidget* parent = nullptr);

  // Shows the browser on the stored record folder.
  void openBrowser();

  // The folder shown: the settings' record folder, or games/ in the home
  // folder when that can't be listed.
  std::filesystem::path folder() const { return folder_; }
  void refreshList();
  // Selects a file and reads its statistics (as a click on it does).
  bool selectFile(const std::filesystem::path& path);
  // "Peržiūrėti": opens the selected record as a replay. False when it
  // couldn't (a game is running, or the record fails its full read).
  bool view();
  // Shows `dir`, remembers it in the settings and saves them (as the folder
  // picker does). False when the folder cannot be remembered.
  bool chooseFolder(const std::filesystem::path& dir);
  // The program was started with a record file: open it at once.
  void openFromCommandLine(const std::filesystem::path& path);

  void applyLanguage();
  QString infoText() const;
  bool viewEnabled() const;

 protected:
  void showEvent(QShowEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void pickFolder();
  void setFolder(const std::filesystem::path& dir);
  void readInfo(const std::filesystem::path& path);
  void fitListToNames();

  Settings& settings_;
  ReplayTarget& replays_;
  ui::CaptionBinder captions_{"TForm5"};
  std::filesystem::path folder_;
  std::filesystem::path selected_;
  QLabel* folderLabel_ = nullptr;
  QToolButton* folderButton_ = nullptr;
  QListWidget* fileList_ = nullptr;
  QGroupBox* infoGroup_ = nullptr;
  QPlainTextEdit* infoBox_ = nullptr;
  QPushButton* viewButton_ = nullptr;
  QPushButton* closeButton_ = nullptr;
};

}  // namespace qv::files
