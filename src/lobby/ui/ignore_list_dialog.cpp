#include "lobby/ui/ignore_list_dialog.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "files/local_lists.h"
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
  list_ = new QListWidget(this);
  list_->setObjectName("ignoreNames");
  list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  layout->addWidget(list_, 1);
  entry_ = new QLineEdit(this);
  entry_->setObjectName("ignoreEntry");
  entry_->setMaxLength(49);  // names are at most a login name long
  connect(entry_, &QLineEdit::returnPressed, this, [this] {
    addName(entry_->text());
    entry_->clear();
  });
  layout->addWidget(entry_);

  auto* buttons = new QHBoxLayout;
  auto* remove = new QPushButton(this);
  remove->setObjectName("deleteButton");
  remove->setAutoDefault(false);
  captions_.text(remove, "Trinti");
  connect(remove, &QPushButton::clicked, this, &IgnoreListDialog::deleteSelected);
  auto* ok = new QPushButton(this);
  ok->setObjectName("okButton");
  ok->setAutoDefault(false);
  captions_.text(ok, "Gerai");
  connect(ok, &QPushButton::clicked, this, &IgnoreListDialog::accept);
  auto* cancel = new QPushButton(this);
  cancel->setObjectName("cancelButton");
  cancel->setAutoDefault(false);
  captions_.text(cancel, "Atšaukti");
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  buttons->addWidget(remove);
  buttons->addStretch(1);
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);
  resize(260, 320);
}

void IgnoreListDialog::applyLanguage() { captions_.apply(text::language()); }

void IgnoreListDialog::load() {
  list_->clear();
  for (const std::string& name : files::loadIgnoreList(files::ignoreListPath())) list_->addItem(ui::toQString(name));
}

void IgnoreListDialog::openDialog() {
  load();
  show();
  raise();
  activateWindow();
  entry_->setFocus();
}

std::vector<std::string> IgnoreListDialog::names() const {
  std::vector<std::string> out;
  for (int i = 0; i < list_->count(); ++i) out.push_back(ui::fromQString(list_->item(i)->text()));
  return out;
}

void IgnoreListDialog::addName(const QString& name) {
  // A line break or blank inside a name would break the one-name-per-line file.
  const QString clean = name.simplified().remove(' ');
  if (clean.isEmpty() || !list_->findItems(clean, Qt::MatchExactly).isEmpty()) return;
  list_->addItem(clean);
}

void IgnoreListDialog::deleteSelected() { qDeleteAll(list_->selectedItems()); }

void IgnoreListDialog::accept() {
  if (!files::saveIgnoreList(files::ignoreListPath(), names())) {
    // Keep the dialog open so the edits are not lost.
    ui::showMessageDialog(ui::fromQString(files::ignoreListPath().c_str()), "", ui::DialogIcon::Error, ui::DialogButtons::Ok);
    return;
  }
  QDialog::accept();
}

}  // namespace qv::lobby
