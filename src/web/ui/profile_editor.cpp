/*
 * Lets the logged-in player edit four personal texts and manage one photo, both held by the
 * service. openEditor() locks and empties the boxes, reads the record and hands it to
 * loadRecord(), which sets loaded_; save(), sendPhotoFile() and deletePhoto() refuse to run until
 * then. save() checks the texts locally, reads the record again, replaces just the personal fields
 * and writes it back. A photo counts as sent only when a fresh read shows its flag. Steps that
 * fail after the wait box is up end in reportNotCompleted(), which closes it and leaves the user
 * with one explanation.
 */
#include "web/ui/profile_editor.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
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

// The initial value of chooseFile_, which setFileChooser() can replace. The dialog returns an
// empty name when cancelled, and that becomes "nothing chosen".
std::optional<std::filesystem::path> choosePhotoFile(QWidget* parent) {
  const QString file = QFileDialog::getOpenFileName(parent, QString(), QString(), QString::fromLatin1(PhotoFilter));
  if (file.isEmpty()) return std::nullopt;
  return std::filesystem::path(file.toStdString());
}

// The length limit set here is the general one; the age box lowers it afterwards.
QLineEdit* lineEdit(QWidget* parent, const char* name) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(name);
  edit->setMaxLength(PersonalLineMaxLength);
  return edit;
}

// Auto-default is switched off so that Enter in a line edit does not press one of these buttons,
// such as the one that deletes the photo.
QPushButton* button(QWidget* parent, const char* name) {
  auto* b = new QPushButton(parent);
  b->setObjectName(name);
  b->setAutoDefault(false);
  return b;
}

// Ends a request step that did not complete: the box goes, and the user hears
// of it once (serviceGet has already told of a failed request; a refusal is
// shown as what it is, an unusable reply as message 48).
void reportNotCompleted(const ServiceLink& link) {
  closeWaitBox();
  if (!link.serviceFailed()) showRefusalOr(link.lastReply(), MsgHttpProblem);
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
  nameEdit_ = lineEdit(this, "nameEdit");
  addRow("Vardas:", nameEdit_);
  ageEdit_ = lineEdit(this, "ageEdit");
  // Digits only while typing; the range is checked at save, where a text
  // stored earlier by another client is checked too.
  ageEdit_->setMaxLength(AgeMaxDigits);
  // The pattern also matches an empty text, so the box can be cleared. A validator restrains
  // typing but not setText(), so a stored text with other characters can still be loaded here.
  ageEdit_->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), ageEdit_));
  addRow("Amžius", ageEdit_);
  placeEdit_ = lineEdit(this, "placeEdit");
  addRow("Vietovė", placeEdit_);
  commentMemo_ = new QPlainTextEdit(this);
  commentMemo_->setObjectName("commentMemo");
  commentMemo_->setFixedHeight(80);
  addRow("Komentaras:", commentMemo_);
  outer->addLayout(fields);

  // textEdited fires for the user's typing but not for setText(), so loading a record does not
  // enable saving. The lambda looks saveButton_ up when it runs, which is why the button may be
  // created further down.
  for (QLineEdit* edit : {nameEdit_, ageEdit_, placeEdit_})
    connect(edit, &QLineEdit::textEdited, this, [this] { saveButton_->setEnabled(loaded_); });
  // Loading the record blocks this signal, so only the user's edits count.
  connect(commentMemo_, &QPlainTextEdit::textChanged, this, [this] {
    // QPlainTextEdit has no length limit of its own, so the excess is cut after each change: with
    // a limit of 100, a paste that makes 103 characters loses the last 3. The blocker keeps
    // setPlainText() from entering this handler again, and the cursor is moved because
    // setPlainText() puts it back at the start.
    const QString text = commentMemo_->toPlainText();
    if (text.size() > CommentMaxLength) {
      const QSignalBlocker block(commentMemo_);
      commentMemo_->setPlainText(text.left(CommentMaxLength));
      commentMemo_->moveCursor(QTextCursor::End);
    }
    saveButton_->setEnabled(loaded_);
  });

  auto* photo = new QGroupBox(this);
  captions_.title(photo, "Nuotrauka");
  auto* pl = new QHBoxLayout(photo);
  photoStateLabel_ = new QLabel(photo);
  photoStateLabel_->setObjectName("photoStateLabel");
  pl->addWidget(photoStateLabel_, 1);
  sendPhotoButton_ = button(photo, "sendButton");
  captions_.text(sendPhotoButton_, "Išsiųsti");
  captions_.toolTip(sendPhotoButton_, "Išsiunčia norimą nuotrauką");
  connect(sendPhotoButton_, &QPushButton::clicked, this, &ProfileEditor::sendPhoto);
  viewPhotoButton_ = button(photo, "viewButton");
  captions_.text(viewPhotoButton_, "Peržiūrėti");
  captions_.toolTip(viewPhotoButton_, "Peržiūrėti nuotrauką");
  connect(viewPhotoButton_, &QPushButton::clicked, this, [this] { viewPhoto(); });
  deletePhotoButton_ = button(photo, "deleteButton");
  captions_.text(deletePhotoButton_, "Ištrinti");
  captions_.toolTip(deletePhotoButton_, "Ištrina nuotrauką");
  connect(deletePhotoButton_, &QPushButton::clicked, this, [this] { deletePhoto(); });
  pl->addWidget(sendPhotoButton_);
  pl->addWidget(viewPhotoButton_);
  pl->addWidget(deletePhotoButton_);
  outer->addWidget(photo);

  auto* buttons = new QHBoxLayout;
  saveButton_ = button(this, "saveButton");
  captions_.text(saveButton_, "Išsaugoti");
  captions_.toolTip(saveButton_, "Išsaugoja įvestus duomenis");
  connect(saveButton_, &QPushButton::clicked, this, [this] { save(); });
  auto* close = button(this, "closeButton");
  captions_.text(close, "Uždaryti");
  connect(close, &QPushButton::clicked, this, &QDialog::close);
  buttons->addWidget(saveButton_);
  buttons->addStretch(1);
  buttons->addWidget(close);
  outer->addLayout(buttons);

  // Comes before showPhotoState(), which reads loaded_ to decide on the photo buttons.
  setEditable(false);
  showPhotoState(false);
  resize(360, 300);
}

// Passing the current flag back in changes no state; it only fetches the photo text in the new
// language.
void ProfileEditor::applyLanguage() {
  captions_.apply(text::language());
  showPhotoState(photoPresent_);
}

// The one place where loaded_ changes. Save goes off in both directions, since directly after
// locking or loading there is no edit to store.
void ProfileEditor::setEditable(bool editable) {
  loaded_ = editable;
  // The list type is spelled out because the boxes have different pointer types, from which no
  // common type would be deduced.
  for (QWidget* box : std::initializer_list<QWidget*>{nameEdit_, ageEdit_, placeEdit_, commentMemo_})
    box->setEnabled(editable);
  saveButton_->setEnabled(false);
}

// Sending and deleting exclude each other: a player who has a photo must delete it before sending
// another. Without a loaded record all three buttons are off.
void ProfileEditor::showPhotoState(bool present) {
  photoPresent_ = present;
  photoStateLabel_->setText(ui::messageText(present ? MsgPhotoStatePresent : MsgPhotoStateAbsent));
  sendPhotoButton_->setEnabled(loaded_ && !present);
  viewPhotoButton_->setEnabled(loaded_ && present);
  deletePhotoButton_->setEnabled(loaded_ && present);
}

// The name is taken from the session at each call, not copied at construction, so the session
// object must outlive the editor.
std::optional<PlayerRecord> ProfileEditor::readOwnRecord() { return readPlayerRecord(link_, session_.name); }

// The boxes are unlocked first because showPhotoState() at the end needs loaded_ to be true.
void ProfileEditor::loadRecord(const PlayerRecord& record) {
  setEditable(true);
  nameEdit_->setText(ui::toQString(editablePersonalText(record.at(field::PersonName))));
  ageEdit_->setText(ui::toQString(editablePersonalText(record.at(field::Age))));
  placeEdit_->setText(ui::toQString(editablePersonalText(record.at(field::Place))));
  {
    const QSignalBlocker block(commentMemo_);
    commentMemo_->setPlainText(ui::toQString(editablePersonalText(record.at(field::Comment))));
  }
  saveButton_->setEnabled(false);
  // Any flag value other than exactly "1" counts as no photo.
  showPhotoState(record.at(field::PhotoFlag) == "1");
}

// Everything is emptied and locked before the request goes out, so a failed read leaves no texts
// of an earlier opening on view and nothing that could be saved.
void ProfileEditor::openEditor() {
  closePhotoWindow();
  setEditable(false);
  nameEdit_->clear();
  ageEdit_->clear();
  placeEdit_->clear();
  {
    const QSignalBlocker block(commentMemo_);
    commentMemo_->clear();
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
  // The order must match PersonalFields, because the texts are copied into the record by index.
  // Index 1 has to be the age, which is treated separately below.
  const std::array<QString, 4> typed = {nameEdit_->text(), ageEdit_->text(), placeEdit_->text(),
                                        commentMemo_->toPlainText()};
  std::array<std::string, 4> stored;
  for (std::size_t i = 0; i < typed.size(); ++i) {
    // The check runs on the encoded text, the form that goes into the record, and before any
    // request is made.
    stored[i] = encodePersonalText(ui::fromQString(typed[i]));
    if (hasForbiddenPersonalCharacter(stored[i])) {
      ui::showMessage(MsgForbiddenPersonalCharacters, ui::DialogIcon::Warning);
      return false;
    }
  }
  // Surrounding spaces are ignored, so a loaded " 34 " is judged as "34".
  if (!ageAccepted(ui::fromQString(typed[1].trimmed()))) {
    ui::showMessage(MsgAgeOutOfRange, ui::DialogIcon::Warning, ui::DialogButtons::Ok,
                    {std::to_string(MinAge), std::to_string(MaxAge)});
    ageEdit_->setFocus();
    ageEdit_->selectAll();
    return false;
  }
  // Encoded again without the spaces, so that the stored age is the text that was checked.
  stored[1] = encodePersonalText(ui::fromQString(typed[1].trimmed()));

  showWaitBoxMessage(MsgReceivingData, WaitBoxWidthNormal);
  // The write sends a whole record, so it starts from a fresh read. Using the one from
  // openEditor() would put back old values of the fields that are not edited here.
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
  // Stays off until the next edit enables it again.
  saveButton_->setEnabled(false);
  ui::showMessage(MsgPersonalInfoSaved, ui::DialogIcon::Information);
  return true;
}

void ProfileEditor::sendPhoto() {
  // setFileChooser() may have installed an empty function, and calling one would throw.
  if (!chooseFile_) return;
  if (const std::optional<std::filesystem::path> file = chooseFile_(this)) sendPhotoFile(*file);
}

bool ProfileEditor::sendPhotoFile(const std::filesystem::path& file) {
  if (!loaded_) return false;
  std::error_code error;
  // With the error code, a missing or unreadable file is reported through a message instead of an
  // exception.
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
  // The service's answer to the upload says why a photo was not kept.
  const std::string uploadReply = link_.lastReply();
  // The service sets the photo flag itself, "1" exactly while it holds a
  // photo; reading it back is the only sure sign the photo arrived (the
  // upload's reply is not read, and files under the upload minimum are not
  // sent at all).
  const std::optional<PlayerRecord> after = readOwnRecord();
  // The upload may have arrived even so, but that cannot be told here, so the photo state on view
  // is left as it was.
  if (!after) {
    reportNotCompleted(link_);
    return false;
  }
  const bool stored = after->at(field::PhotoFlag) == "1";
  showPhotoState(stored);
  if (!stored) {
    // The box goes before the message, so the two are not on the screen together.
    closeWaitBox();
    showRefusalOr(uploadReply, MsgHttpProblem);
    return false;
  }
  closeWaitBox();
  return true;
}

bool ProfileEditor::deletePhoto() {
  if (!loaded_) return false;
  // Asked before any request, with No as the default, so a stray Enter deletes nothing.
  if (ui::showMessage(MsgConfirmPhotoDelete, ui::DialogIcon::Confirmation, ui::DialogButtons::YesNoDefaultNo) !=
      ui::DialogResult::Yes)
    return false;
  showWaitBoxMessage(MsgReceivingData, WaitBoxWidthNormal);
  // The photo script clears the photo flag itself.
  const std::string reply =
      link_.serviceGet(link_.urls().photoScript + photoDeleteQuery(session_.name, session_.password));
  // Both parts are needed: a request can succeed as such and still bring a refusal as its reply.
  if (link_.serviceFailed() || reply != ReplySuccess) {
    reportNotCompleted(link_);
    return false;
  }
  closeWaitBox();
  // The success reply is taken as proof, so unlike after an upload the record is not read again.
  showPhotoState(false);
  return true;
}

PhotoWindow* ProfileEditor::viewPhoto() { return web::viewPhoto(link_, session_.name, this); }

// Unsaved edits are dropped without a question; the next openEditor() clears the boxes anyway.
void ProfileEditor::done(int result) {
  closePhotoWindow();
  QDialog::done(result);
  if (lobby_) lobby_->setEnabled(true);
}

}  // namespace qv::web
