// ProfileEditor: the personal information editor ("Asmeninės informacijos
// redagavimas"). The user edits the personal fields of the own record (name,
// age, place, comment) and sends, views or deletes the own photo.
#pragma once

#include <QDialog>
#include <QPointer>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "text/ui/caption_binder.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace qv::web {

class PhotoWindow;
class ServiceLink;
struct AccountSession;
struct PlayerRecord;

class ProfileEditor : public QDialog {
  Q_OBJECT
 public:
  // `session` names the login whose record is edited; `lobby` is disabled
  // while the editor is up.
  ProfileEditor(ServiceLink& link, const AccountSession& session, QWidget* lobby, QWidget* parent = nullptr);

  // Shows the editor and reads the own record into it. When the record
  // cannot be read the boxes and photo buttons stay disabled, so that empty
  // boxes are never saved over the stored texts.
  void openEditor();
  void applyLanguage();

  // "Išsaugoti": stores the four texts in the own record and says so. False
  // when nothing was stored (forbidden characters, an age that is not a
  // whole number within MinAge ... MaxAge, a failed or refused request);
  // save then stays enabled.
  bool save();
  // "Išsiųsti": asks for a file with the chooser, then sendPhotoFile.
  void sendPhoto();
  // Sends one JPEG file as the own photo; true when the service holds it.
  bool sendPhotoFile(const std::filesystem::path& file);
  // "Ištrinti": asks for confirmation, then deletes the own photo.
  bool deletePhoto();
  // "Peržiūrėti": the own photo; null when it could not be shown.
  PhotoWindow* viewPhoto();

  // Picks the photo file to send; nothing when the user cancels. The default
  // is the platform's open dialog with the filter "*.jpg; *.jpeg".
  using FileChooser = std::function<std::optional<std::filesystem::path>(QWidget* parent)>;
  void setFileChooser(FileChooser chooser) { chooseFile_ = std::move(chooser); }

  // The photo flag as last read from the service.
  bool photoPresent() const { return photoPresent_; }

  // Closing: the lobby is enabled and an open photo window destroyed.
  void done(int result) override;

 private:
  // Reads the own record; nothing (after the dialog that says why) when it
  // could not be read.
  std::optional<PlayerRecord> readOwnRecord();
  void loadRecord(const PlayerRecord& record);
  void setEditable(bool editable);
  void showPhotoState(bool present);

  ServiceLink& link_;
  const AccountSession& session_;
  QPointer<QWidget> lobby_;
  ui::CaptionBinder captions_{"TForm8"};
  FileChooser chooseFile_;
  bool photoPresent_ = false;
  bool loaded_ = false;

  QLineEdit* nameEdit_ = nullptr;        // the person's name (field 7)
  QLineEdit* ageEdit_ = nullptr;         // whole years only
  QLineEdit* placeEdit_ = nullptr;
  QPlainTextEdit* commentMemo_ = nullptr;
  QLabel* photoStateLabel_ = nullptr;
  QPushButton* saveButton_ = nullptr;
  QPushButton* sendPhotoButton_ = nullptr;
  QPushButton* viewPhotoButton_ = nullptr;
  QPushButton* deletePhotoButton_ = nullptr;
};

}  // namespace qv::web
