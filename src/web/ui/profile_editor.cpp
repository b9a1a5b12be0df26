#include "web/ui/profile_editor.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTextCursor>
#include <QVBoxLayout>
#include <array>

#include "text/ui/message_dialog.h"
#include "text/ui/qt_text.h"
#include "web/player_info.h"
#include "web/player_record.h"
#include "web/reply_text.h"
#include "web/request_forms.h"
#include "web/ui/account_session.h"
#include "web/ui/photo_window.h"
#include "web/ui/service_link.h"
#include "web/ui/wait_box.h"

namespace qv::web {
namespace {

// Shown as "*.jpg; *.jpeg"; the parenthesised part is what the dialog matches.
constexpr const char* PhotoFilter = "*.jpg; *.jpeg (*.jpg *.jpeg)";

std::optional<std::filesystem::path> choosePhotoFile(QWidget* parent) {
  const QString file = QFileDialog::getOpenFileName(parent, QString(), QString(), QString::fromLatin1(PhotoFilter));
  if (file.isEmpty()) return std::nullopt;
  return std::filesystem::path(file.toStdString());
}

QLineEdit* lineEdit(QWidget* parent, const char* name) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(name);
  edit->setMaxLength(PersonalLineMaxLength);
  return edit;
}

QPushButton* button(QWidget* parent, const char* name) {
  auto* b = new QPushButton(parent);
  b->setObjectName(name);
  b->setAutoDefault(false);
  return b;
}

// Ends a request step that did not complete: the box goes, and the user hears
// of it once (serviceGet has already shown message 48 for a failed request;
// a refusal or an unusable reply is reported here the same way).
void reportNotCompleted(const ServiceLink& link) {
  closeWaitBox();
  if (!link.serviceFailed()) ui::showMessage(MsgHttpProblem, ui::DialogIcon::Error);
}

}  // namespace

ProfileEditor::ProfileEditor(ServiceLink& link, const AccountSession& session, QWidget* lobby, QWidget* parent)
    : QDialog(parent), link_(link), session_(session), lobby_(lobby), chooseFile_(choosePhotoFile) {
  setObjectName("TForm8");
  captions_.windowTitle(this, "Asmeninės informacijos redagavimas");
  auto* outer = new QVBoxLayout(this);

  auto* fields = new QGridLayout;
  auto addRow = [this, fields](std::string_view designed, QWidget* box) {
    const int row = fields->rowCount();
    auto* caption = new QLabel(this);
    captions_.text(caption, designed);
    fields->addWidget(caption, row, 0, Qt::AlignTop);
    fields->addWidget(box, row, 1);
  };
  personName_ = lineEdit(this, "nameEdit");
  addRow("Vardas:", personName_);
  age_ = lineEdit(this, "ageEdit");
  addRow("Amžius", age_);
  place_ = lineEdit(this, "placeEdit");
  addRow("Vietovė", place_);
  comment_ = new QPlainTextEdit(this);
  comment_->setObjectName("commentMemo");
  comment_->setFixedHeight(80);
  addRow("Komentaras:", comment_);
  outer->addLayout(fields);

  for (QLineEdit* edit : {personName_, age_, place_})
    connect(edit, &QLineEdit::textEdited, this, [this] { save_->setEnabled(loaded_); });
  // Loading the record blocks this signal, so only the user's edits count.
  connect(comment_, &QPlainTextEdit::textChanged, this, [this] {
    const QString text = comment_->toPlainText();
    if (text.size() > CommentMaxLength) {
      const QSignalBlocker block(comment_);
      comment_->setPlainText(text.left(CommentMaxLength));
      comment_->moveCursor(QTextCursor::End);
    }
    save_->setEnabled(loaded_);
  });

  auto* photo = new QGroupBox(this);
  captions_.title(photo, "Nuotrauka");
  auto* pl = new QHBoxLayout(photo);
  photoState_ = new QLabel(photo);
  photoState_->setObjectName("photoStateLabel");
  pl->addWidget(photoState_, 1);
  send_ = button(photo, "sendButton");
  captions_.text(send_, "Išsiųsti");
  captions_.toolTip(send_, "Išsiunčia norimą nuotrauką");
  connect(send_, &QPushButton::clicked, this, &ProfileEditor::sendPhoto);
  view_ = button(photo, "viewButton");
  captions_.text(view_, "Peržiūrėti");
  captions_.toolTip(view_, "Peržiūrėti nuotrauką");
  connect(view_, &QPushButton::clicked, this, [this] { viewPhoto(); });
  delete_ = button(photo, "deleteButton");
  captions_.text(delete_, "Ištrinti");
  captions_.toolTip(delete_, "Ištrina nuotrauką");
  connect(delete_, &QPushButton::clicked, this, [this] { deletePhoto(); });
  pl->addWidget(send_);
  pl->addWidget(view_);
  pl->addWidget(delete_);
  outer->addWidget(photo);

  auto* buttons = new QHBoxLayout;
  save_ = button(this, "saveButton");
  captions_.text(save_, "Išsaugoti");
  captions_.toolTip(save_, "Išsaugoja įvestus duomenis");
  connect(save_, &QPushButton::clicked, this, [this] { save(); });
  auto* close = button(this, "closeButton");
  captions_.text(close, "Uždaryti");
  connect(close, &QPushButton::clicked, this, &QDialog::close);
  buttons->addWidget(save_);
  buttons->addStretch(1);
  buttons->addWidget(close);
  outer->addLayout(buttons);

  setEditable(false);
  showPhotoState(false);
  resize(360, 300);
}

void ProfileEditor::applyLanguage() {
  captions_.apply(text::language());
  showPhotoState(photoPresent_);
}

void ProfileEditor::setEditable(bool editable) {
  loaded_ = editable;
  for (QWidget* box : std::initializer_list<QWidget*>{personName_, age_, place_, comment_})
    box->setEnabled(editable);
  save_->setEnabled(false);
}

void ProfileEditor::showPhotoState(bool present) {
  photoPresent_ = present;
  photoState_->setText(ui::messageText(present ? MsgPhotoStatePresent : MsgPhotoStateAbsent));
  send_->setEnabled(loaded_ && !present);
  view_->setEnabled(loaded_ && present);
  delete_->setEnabled(loaded_ && present);
}

std::optional<PlayerRecord> ProfileEditor::readOwnRecord() { return readPlayerRecord(link_, session_.name); }

void ProfileEditor::loadRecord(const PlayerRecord& record) {
  setEditable(true);
  personName_->setText(ui::toQString(editablePersonalText(record.at(field::PersonName))));
  age_->setText(ui::toQString(editablePersonalText(record.at(field::Age))));
  place_->setText(ui::toQString(editablePersonalText(record.at(field::Place))));
  {
    const QSignalBlocker block(comment_);
    comment_->setPlainText(ui::toQString(editablePersonalText(record.at(field::Comment))));
  }
  save_->setEnabled(false);
  showPhotoState(record.at(field::PhotoFlag) == "1");
}

void ProfileEditor::openEditor() {
  closePhotoWindow();
  setEditable(false);
  personName_->clear();
  age_->clear();
  place_->clear();
  {
    const QSignalBlocker block(comment_);
    comment_->clear();
  }
  showPhotoState(false);
  show();
  raise();
  if (lobby_) lobby_->setEnabled(false);

  showWaitBoxMessage(MsgReceivingData, WaitBoxWidthNormal);
  const std::optional<PlayerRecord> record = readOwnRecord();
  if (!record) {
    reportNotCompleted(link_);
    return;
  }
  closeWaitBox();
  loadRecord(*record);
}

bool ProfileEditor::save() {
  if (!loaded_) return false;
  const std::array<QString, 4> typed = {personName_->text(), age_->text(), place_->text(),
                                        comment_->toPlainText()};
  std::array<std::string, 4> stored;
  for (std::size_t i = 0; i < typed.size(); ++i) {
    stored[i] = encodePersonalText(ui::fromQString(typed[i]));
    if (hasForbiddenPersonalCharacter(stored[i])) {
      ui::showMessageDialog(forbiddenCharactersWarning(), "", ui::DialogIcon::Warning, ui::DialogButtons::Ok);
      return false;
    }
  }

  showWaitBoxMessage(MsgReceivingData, WaitBoxWidthNormal);
  std::optional<PlayerRecord> record = readOwnRecord();
  if (!record) {
    reportNotCompleted(link_);
    return false;
  }
  for (std::size_t i = 0; i < PersonalFields.size(); ++i) record->at(PersonalFields[i]) = stored[i];
  // Anything but "PR0" (a wrong password, a refused record) stored nothing:
  // save stays enabled so the edits are not lost.
  if (!writePlayerRecord(link_, session_.name, session_.password, *record)) {
    reportNotCompleted(link_);
    return false;
  }
  closeWaitBox();
  save_->setEnabled(false);
  return true;
}

void ProfileEditor::sendPhoto() {
  if (!chooseFile_) return;
  if (const std::optional<std::filesystem::path> file = chooseFile_(this)) sendPhotoFile(*file);
}

bool ProfileEditor::sendPhotoFile(const std::filesystem::path& file) {
  if (!loaded_) return false;
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(file, error);
  if (error) {
    ui::showMessage(MsgHttpProblem, ui::DialogIcon::Error);
    return false;
  }
  if (!photoSizeAccepted(size)) {
    ui::showMessage(MsgPhotoSize, ui::DialogIcon::Error);
    return false;
  }

  showWaitBoxMessage(MsgSendingPhoto, WaitBoxWidthNormal);
  // The read checks the account and the link before the upload (an upload
  // is skipped while the last request stands failed).
  if (!readOwnRecord()) {
    reportNotCompleted(link_);
    return false;
  }
  link_.postFileUpload(file, link_.urls().photoScript + photoStoreQuery(session_.name, session_.password), "");
  // The service sets the photo flag itself, "1" exactly while it holds a
  // photo; reading it back is the only sure sign the photo arrived (the
  // upload's reply is not read, and files under the upload minimum are not
  // sent at all).
  const std::optional<PlayerRecord> after = readOwnRecord();
  if (!after) {
    reportNotCompleted(link_);
    return false;
  }
  const bool stored = after->at(field::PhotoFlag) == "1";
  showPhotoState(stored);
  if (!stored) {
    reportNotCompleted(link_);
    return false;
  }
  closeWaitBox();
  return true;
}

bool ProfileEditor::deletePhoto() {
  if (!loaded_) return false;
  if (ui::showMessage(MsgConfirmPhotoDelete, ui::DialogIcon::Confirmation, ui::DialogButtons::YesNo) !=
      ui::DialogResult::Yes)
    return false;
  showWaitBoxMessage(MsgReceivingData, WaitBoxWidthNormal);
  // The photo script clears the photo flag itself.
  const std::string reply =
      link_.serviceGet(link_.urls().photoScript + photoDeleteQuery(session_.name, session_.password));
  if (link_.serviceFailed() || reply != ReplySuccess) {
    reportNotCompleted(link_);
    return false;
  }
  closeWaitBox();
  showPhotoState(false);
  return true;
}

PhotoWindow* ProfileEditor::viewPhoto() { return web::viewPhoto(link_, session_.name, this); }

void ProfileEditor::done(int result) {
  closePhotoWindow();
  QDialog::done(result);
  if (lobby_) lobby_->setEnabled(true);
}

}  // namespace qv::web
