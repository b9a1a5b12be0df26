// The desktop's shell over the match flow of online games: it hears the
// lobby connection's effects, the table window's moves and the lobby's
// timer, hands them to the flow, and carries out what the flow answers -
// lines to the server, shots on the table, questions as Yes/No boxes that
// never stop the game, the result through the account, the game record and
// the pending-loss file.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>

#include "irc/session.h"
#include "render/ui/table_window.h"
#include "rules/match_flow.h"
#include "rules/observer_flow.h"
#include "tournaments/participation.h"

class QMessageBox;

namespace qv::lobby {

class LobbyWindow;
class LobbyLink;

class MatchLink : public QObject, public render::MatchControl {
  Q_OBJECT
 public:
  MatchLink(LobbyWindow& lobby, LobbyLink& link, render::TableWindow& table);
  ~MatchLink() override;

  // Every effect of the lobby connection; `ownNick` is the connection's.
  void lobbyEffect(const irc::Effect& effect, const irc::PlayerNick& ownNick);
  // The lobby's one-second timer (also the observers' automatic kick).
  void tick();
  // The running game reported as a draw (the program must be updated).
  void endAsDraw() { carry(flow_.endAsDraw()); }
  // The lobby's observe button: asks `player` (a playing nick) for its table.
  void observe(const irc::PlayerNick& player, const irc::PlayerNick& ownNick);
  bool observing() const { return observer_.observing(); }
  // The running game as the tournament side's tick needs it.
  void fillTickFacts(trn::TickFacts& facts) const;
  // The running game is the pairing of tournament `id`: its result goes out
  // as the tournament's report as well. Forgotten once reported.
  void markTournamentPairing(const std::string& id);
  // The tournament of the running pairing; empty for any other game.
  const std::string& tournamentPairing() const { return tournamentPairing_; }

  // render::MatchControl
  bool matchActive() const override { return flow_.hasOpponent() || observer_.observing(); }
  bool drawOfferAvailable() const override { return flow_.drawOfferAvailable(); }
  void shotRequested(const sim::ShotParams& params) override;
  bool placementRequested(int x, int y) override;
  rules::EndOfShotHooks shotEndHooks() override {
    return observer_.shotInProgress() ? rules::EndOfShotHooks{} : flow_.shotEndHooks();
  }
  void shotEnded(sim::ShotOrigin origin, const sim::ShotParams& params, const rules::ShotOutcome& outcome) override;
  void drawOfferPressed() override;
  void opponentInfoPressed() override;
  void tableClosing() override;
  bool kickObserversAvailable() const override { return flow_.kickAvailable(); }
  void kickObserversPressed() override;
  std::pair<std::string, std::string> watchedPlayers() const override {
    return {observer_.player1(), observer_.player2()};
  }

 private:
  void carry(match::Output out);
  void carryEffect(const match::Effect& effect);
  void ask(match::Question question);
  void answer(match::Question question, bool yes);
  void closeQuestionBox();
  void reportResult(const match::effect::ReportResult& report);
  std::int64_t nowMs() const { return clock_.elapsed(); }
  void takeObserverSettings();

  LobbyWindow& lobby_;
  LobbyLink& link_;
  render::TableWindow& table_;
  match::MatchFlow flow_;
  match::ObserverFlow observer_;
  QElapsedTimer clock_;
  QPointer<QMessageBox> questionBox_;
  std::string tournamentPairing_;  // the tournament id of the running pairing
};

}  // namespace qv::lobby
