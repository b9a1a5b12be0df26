// "Against the computer": a quorvanta-bot started beside the program, logged
// in to the same service under an account of its own, that challenges the
// player in the lobby; its challenge is accepted at once. The account's name
// and password live in the keyring, so the same computer player comes back
// with its rating; without a keyring each game gets a fresh account.
#pragma once

#include <QObject>
#include <QProcess>
#include <QString>
#include <optional>
#include <string>

namespace qv::lobby {

class ComputerOpponent : public QObject {
  Q_OBJECT
 public:
  explicit ComputerOpponent(QObject* parent = nullptr);
  ~ComputerOpponent() override;

  // Starts the computer player for `ownName` (the logged-in player) on the
  // service at `serviceRoot`, playing pool or snooker. False (with `why`)
  // when the bot program is missing or one is still running.
  // It meets the player on `ircServer` ("host:port"), the player's own.
  bool start(const std::string& ownName, const std::string& serviceRoot, const QString& ircServer, bool snooker,
             QString& why);
  // The computer player's name while it runs: its challenge is accepted.
  std::optional<std::string> name() const;
  bool running() const { return process_.state() != QProcess::NotRunning; }

  // The bot program next to the running executable ($QUORVANTA_BOT_PROGRAM
  // when set).
  static QString botProgram();

 signals:
  // The bot ended; `status` its exit status (0 done, 1 login or connection
  // failed, 3 timed out).
  void finished(int status);

 private:
  QProcess process_;
  std::string name_;
  std::string keyringEntry_;  // of the account it runs under
};

}  // namespace qv::lobby
