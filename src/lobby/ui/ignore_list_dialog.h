// IgnoreListDialog: the ignore-list dialog. It edits "ignorelist.txt": loaded when
// shown, written on "Gerai".
#pragma once

#include <QDialog>
#include <string>
#include <vector>

#include "text/ui/caption_binder.h"

class QLineEdit;
class QListWidget;

namespace qv::lobby {

class IgnoreListDialog : public QDialog {
  Q_OBJECT
 public:
  explicit IgnoreListDialog(QWidget* parent);
  void openDialog();
  void applyLanguage();

  // The names as listed (Windows-1257).
  std::vector<std::string> names() const;
  // Adds a name typed into the entry box (trimmed; no duplicates, no blanks).
  void addName(const QString& name);
  // "Trinti": removes the selected names.
  void deleteSelected();

  void accept() override;

 private:
  void load();
  ui::CaptionBinder captions_{"TForm18"};
  QListWidget* nameList_ = nullptr;
  QLineEdit* nameEntry_ = nullptr;
};

}  // namespace qv::lobby
