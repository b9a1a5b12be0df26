// What the organiser's windows need from the rest of the client: the service
// link, the logged-in player, the server's clock, the lobby channel for
// tournament events and the tournament channels for change notices. The
// tournament link provides it in the program; tests provide their own.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tournaments/participation.h"
#include "tournaments/tournament_forms.h"
#include "tournaments/tournament_requests.h"

namespace qv::web {
class ServiceLink;
}

namespace qv::trn {

class OrganiserHost {
 public:
  virtual ~OrganiserHost() = default;

  virtual web::ServiceLink& serviceLink() = 0;
  // The logged-in player: its name (no rating), password and nick (name "^" rating).
  virtual std::string loginName() const = 0;
  virtual std::string loginPassword() const = 0;
  virtual std::string ownNick() const = 0;
  // The local flag that lists every tournament as the user's own.
  virtual bool everyTournamentIsOwn() const { return false; }
  // The service's clock now (its local time), when fetched.
  virtual std::optional<DateTime> serverTime() const = 0;

  virtual bool ircConnected() const = 0;
  // A tournament event (buildEvent's code and fields) to the lobby channel,
  // echoed in the own lobby chat.
  virtual void announceEvent(int code, const std::vector<std::string>& fields) = 0;
  // "atnaujtrn:" + checksum to the channel of tournament `id`.
  virtual void announceChange(const std::string& id, long checksum) = 0;
  // A details refresh brought fresh data: other windows showing the same
  // tournament take it too.
  virtual void tournamentRefreshed(const std::string& /*id*/, const std::string& /*bracket*/,
                                   const std::string& /*record*/) {}
  // The participation window shows tournament `id` with data: it refreshes quietly.
  virtual void refreshParticipation(const std::string& /*id*/) {}

  // The organiser's chat tabs, kept by the participation core: the window
  // shows them and hands the user's actions on.
  virtual std::vector<OrganiserTab> chatTabs() const { return {}; }
  virtual std::string currentChatTab() const { return {}; }
  virtual std::vector<std::string> chatTabItems(const std::string& /*id*/) const { return {}; }
  virtual void openChatTab(const std::string& /*id*/) {}
  virtual void closeChatTab(const std::string& /*id*/) {}
  virtual void selectChatTab(const std::string& /*id*/) {}
  virtual void sendChatTabLine(const std::string& /*id*/, const std::string& /*text*/) {}
};

// The acting player of a write, valid while `name` and `password` live.
inline ActingPlayer actingPlayer(const std::string& name, const std::string& password) {
  return ActingPlayer{name, password};
}

}  // namespace qv::trn
