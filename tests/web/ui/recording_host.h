// An AccountHost that records what the account layer asks of the lobby.
#pragma once

#include <QColor>
#include <QString>
#include <string>
#include <utility>
#include <vector>

#include "files/settings.h"
#include "web/ui/account.h"

namespace qv::web::testing {

// Stands in for the lobby in account tests. Calls that announce something are appended to lists or
// counted, so a test can compare their order and arguments afterwards. The settings and the legacy
// password go the other way: the test fills them in and the code under test fetches them. Nothing
// here clears a list, so entries pile up until the host is destroyed.
struct RecordingHost : AccountHost {
  files::Settings stored;
  int saves = 0;
  bool windowsEnabled = true;
  // Counts calls with false, repeated ones included, so a disable that was undone later still
  // shows.
  int disableCount = 0;
  std::vector<std::pair<QString, QColor>> lobbyChat;
  std::vector<std::pair<QString, QColor>> gameChat;
  std::vector<std::string> ircLines;
  std::vector<std::pair<std::string, std::string>> nickChanges;
  std::vector<std::pair<IrcServer, std::string>> ircConnects;
  std::vector<GameChoice> gameChoices;
  std::vector<ServerSettings> appliedSettings;
  std::string legacyPassword;

  void setWindowsEnabled(bool enabled) override {
    windowsEnabled = enabled;
    if (!enabled) ++disableCount;
  }
  void appendLobbyChat(const QString& line, const QColor& colour) override { lobbyChat.emplace_back(line, colour); }
  void appendGameChat(const QString& line, const QColor& colour) override { gameChat.emplace_back(line, colour); }
  void applyServerSettings(const ServerSettings& s) override { appliedSettings.push_back(s); }
  void sendIrcLine(const std::string& line) override { ircLines.push_back(line); }
  void ownNickChanged(const std::string& oldNick, const std::string& newNick) override {
    nickChanges.emplace_back(oldNick, newNick);
  }
  void connectToIrc(const IrcServer& server, const std::string& nick) override { ircConnects.emplace_back(server, nick); }
  void gameChoiceChanged(GameChoice game) override { gameChoices.push_back(game); }
  // Hands the password out once: the exchange leaves an empty string behind for the next call.
  std::string takeLegacyPassword() override { return std::exchange(legacyPassword, {}); }
  // Gives out the member itself, so a caller's edits show in stored even before a save.
  files::Settings* settings() override { return &stored; }
  bool saveSettings() override {
    ++saves;
    return true;
  }
};

}  // namespace qv::web::testing
