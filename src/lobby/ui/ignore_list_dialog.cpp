/*
 * Shows the stored ignore list for editing and writes it back only when the dialog is accepted.
 * openDialog() refills the list widget from the file, addName() and deleteSelected() change just
 * the widget, and accept() hands names() to the file writer. Until then the widget holds the only
 * copy of the edits, so cancelling needs no undo: the next openDialog() loads the file again.
 */
#include "lobby/ui/ignore_list_dialog.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "files/local_lists.h"
#include "text/ui/captioned.h"
#include "text/ui/message_dialog.h"
#include "text/ui/qt_text.h"

namespace qv::lobby {

IgnoreListDialog::IgnoreListDialog(QWidget* parent) : QDialog(parent) {
  setObjectName("TForm18");
  setWindowModality(Qt::ApplicationModal);
  captions_.windowTitle(this, "Ignoruojamų sąrašas");
  // The lobby's ignore menu saves into this file too; make sure it exists.
  files::ensureIgnoreListFile(files::ignoreListPath());

  auto* layout = new QVBoxLayout(this);
  nameList_ = new QListWidget(this);
  nameList_->setObjectName("ignoreNames");
  nameList_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  layout->addWidget(nameList_, 1);
  nameEntry_ = new QLineEdit(this);
  nameEntry_->setObjectName("ignoreEntry");
  nameEntry_->setMaxLength(49);  // names are at most a login name long
  connect(nameEntry_, &QLineEdit::returnPressed, this, [this] {
    addName(nameEntry_->text());
    nameEntry_->clear();
  });
  layout->addWidget(nameEntry_);

  auto* buttons = new QHBoxLayout;
  auto* deleteButton = ui::captioned<QPushButton>(this, captions_, "deleteButton", "Trinti");
  // Enter in the entry box adds a name; an auto-default button could be pressed by that same key.
  // The other two buttons are set alike for this reason.
  deleteButton->setAutoDefault(false);
  connect(deleteButton, &QPushButton::clicked, this, &IgnoreListDialog::deleteSelected);
  auto* okButton = ui::captioned<QPushButton>(this, captions_, "okButton", "Gerai");
  okButton->setAutoDefault(false);
  connect(okButton, &QPushButton::clicked, this, &IgnoreListDialog::accept);
  auto* cancelButton = ui::captioned<QPushButton>(this, captions_, "cancelButton", "Atšaukti");
  cancelButton->setAutoDefault(false);
  connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
  buttons->addWidget(deleteButton);
  buttons->addStretch(1);
  buttons->addWidget(okButton);
  buttons->addWidget(cancelButton);
  layout->addLayout(buttons);
  resize(260, 320);
}

void IgnoreListDialog::applyLanguage() { captions_.apply(text::language()); }

void IgnoreListDialog::load() {
  nameList_->clear();
  for (const std::string& name : files::loadIgnoreList(files::ignoreListPath())) nameList_->addItem(ui::toQString(name));
}

void IgnoreListDialog::openDialog() {
  load();
  show();
  raise();
  activateWindow();
  nameEntry_->setFocus();
}

std::vector<std::string> IgnoreListDialog::names() const {
  std::vector<std::string> out;
  for (int i = 0; i < nameList_->count(); ++i) out.push_back(ui::fromQString(nameList_->item(i)->text()));
  return out;
}

// simplified() turns tabs and line breaks into single blanks and the removal then takes those too,
// so "Jo nas " becomes "Jonas". The comparison is case-sensitive: "jonas" can stand beside
// "Jonas".
void IgnoreListDialog::addName(const QString& name) {
  // A line break or blank inside a name would break the one-name-per-line file.
  const QString clean = name.simplified().remove(' ');
  if (clean.isEmpty() || !nameList_->findItems(clean, Qt::MatchExactly).isEmpty()) return;
  nameList_->addItem(clean);
}

// Deleting a QListWidgetItem also takes it out of its widget. selectedItems() returns a list of
// its own, so the deletions do not disturb the loop.
void IgnoreListDialog::deleteSelected() { qDeleteAll(nameList_->selectedItems()); }

// QDialog::accept() closes the dialog, so it is reached only after a successful save.
void IgnoreListDialog::accept() {
  if (!files::saveIgnoreList(files::ignoreListPath(), names())) {
    // Keep the dialog open so the edits are not lost.
    ui::showMessageDialog(ui::fromQString(files::ignoreListPath().c_str()), "", ui::DialogIcon::Error, ui::DialogButtons::Ok);
    return;
  }
  QDialog::accept();
}

}  // namespace qv::lobby
