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
inline constexpr int MsgConfirmPlayerDelete = 280;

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
  // Start-up with "connect at start": fill in, show and connect at once when
  // a name and a password are remembered; else the dialog waits for them.
  void connectAtStart();
  // The lobby's quick connect: logs in with the remembered login without
  // showing the dialog; without a remembered name or password the dialog
  // opens instead, and after a refused login it opens too.
  void quickConnect();

  // The buttons' actions (also bound to Enter in their fields).
  void connectClicked();
  void registerClicked();
  // Deletes the player named in the registration fields after the user
  // confirmed it (message 280, Yes/No); true when the service deleted it.
  bool deleteClicked();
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
  // The stored game choice applied and the remembered login filled in.
  void loadRememberedLogin();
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
  // Members are named for their role; each keeps its form name as objectName.
  QLineEdit* nameEdit_ = nullptr;               // Edit2
  QLineEdit* passwordEdit_ = nullptr;           // Edit3
  QCheckBox* rememberCheck_ = nullptr;          // CheckBox1
  QComboBox* serverCombo_ = nullptr;            // ComboBox1: alternative IRC server
  QPushButton* connectButton_ = nullptr;        // Button2
  QPushButton* registrationToggle_ = nullptr;   // Button1
  QLineEdit* newNameEdit_ = nullptr;            // Edit5
  QLineEdit* newPasswordEdit_ = nullptr;        // Edit6
  QLineEdit* newPasswordAgainEdit_ = nullptr;   // Edit7
  QPushButton* registerButton_ = nullptr;       // Button8
  QPushButton* deleteButton_ = nullptr;         // Button3
};

}  // namespace qv::web
