// ConnectDialog: the connect dialog. Chooses the game, logs in, registers a new
// player or deletes one, and remembers the login (the password in the
// keyring, never in a file).
#pragma once

#include <QDialog>
#include <QPointer>
#include <string>

#include "text/ui/caption_binder.h"
#include "web/service_urls.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;

namespace qv::web {

class Account;
class AccountHost;
class CredentialStore;

inline constexpr int MsgConnectingLine = 170;
inline constexpr int MsgRegistration = 176;
inline constexpr int MsgPasswordNotRemembered = 273;

class ConnectDialog : public QDialog {
  Q_OBJECT
 public:
  static constexpr int NarrowWidth = 196;
  static constexpr int WideWidth = 368;

  // `lobby` is disabled while the dialog is up; `keyring` may be null (then
  // nothing is remembered).
  ConnectDialog(Account& account, AccountHost& host, CredentialStore* keyring, QWidget* lobby);

  // Show: settings read, game choice applied, the remembered login filled in.
  void openDialog();
  // Start-up with "connect at start": fill in, show and connect at once.
  void connectAtStart();

  // The buttons' actions (also bound to Enter in their fields).
  void connectClicked();
  void registerClicked();
  void deleteClicked();
  void toggleRegistration();
  void chooseGame(GameChoice game);

  bool registrationShown() const { return registrationShown_; }
  void applyLanguage();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void reject() override;

 private:
  void build();
  void setGroupsEnabled(bool enabled);
  void showNarrow();
  // Enables the lobby and stores the login (remembered or not) and the game.
  void finishClose();
  void rememberLogin();
  std::string rememberedPassword(const std::string& name);

  Account& account_;
  AccountHost& host_;
  CredentialStore* keyring_;
  QPointer<QWidget> lobby_;
  ui::CaptionBinder captions_{"TForm4"};
  bool registrationShown_ = false;
  bool closing_ = false;
  bool toldNoKeyring_ = false;  // said once per run, not at every login

  QPushButton* poolButton_ = nullptr;
  QPushButton* snookerButton_ = nullptr;
  QGroupBox* loginGroup_ = nullptr;
  QGroupBox* registrationGroup_ = nullptr;
  QLineEdit* Edit2 = nullptr;  // login name
  QLineEdit* Edit3 = nullptr;  // password
  QCheckBox* CheckBox1 = nullptr;  // remember
  QComboBox* ComboBox1 = nullptr;  // alternative IRC server
  QPushButton* Button2 = nullptr;  // connect
  QPushButton* Button1 = nullptr;  // registration toggle
  QLineEdit* Edit5 = nullptr;  // new name
  QLineEdit* Edit6 = nullptr;  // password
  QLineEdit* Edit7 = nullptr;  // password again
  QPushButton* Button8 = nullptr;  // register
  QPushButton* Button3 = nullptr;  // delete
};

}  // namespace qv::web
