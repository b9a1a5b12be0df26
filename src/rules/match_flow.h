// The match flow of one online game, from the start agreed in the lobby to
// the single report of its result: readiness, the confirmation handshake,
// received shots checked and queued, cue-ball placement, the snooker foul
// choice, draw offers, leaving and escaping, the inactivity claim, the
// opponent's or the own connection ending, and the position check after
// every shot that ends a game with two different tables as a draw.
//
// It works on the table's one state record (TableState), which the shell
// owns and draws, and like the lobby core it does no I/O and reads no clock:
// every call takes what happened (a peer line, a nick change, a button, the
// time) and returns the IRC lines to write and the effects to carry out.
// The desktop table window and the headless bot are both shells over it.
//
// Shots are run by the shell, because only the shell knows how (animated in
// the window, at once in the bot):
//   effect::RunShot  ->  the shell runs the shot to rest (sim::ShotRunner
//                        with rules::RulesListener), then calls
//                        rules::finishShot(state, origin, params, flow.shotEndHooks())
//                        and hands the outcome to flow.shotFinished(...).
// The flow never asks for a second shot before shotFinished of the first.
// Whatever reaches it while a shot waits or runs (peer lines, nick changes,
// departures, kicks, the connection's end) is handled once that shot has
// ended, in the order it came: a shot that ended the game decides it, and a
// line is never refused for arriving while the table is still moving.
//
// What it trusts: a peer line counts only from the opponent's playing nick
// (the nick the lobby core saw it take), and only in the state where the
// line makes sense; everything else comes back as effect::Refused with the
// reason, and changes nothing.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "irc/lobby_effects.h"
#include "irc/nick.h"
#include "irc/session.h"
#include "rules/shot_end.h"
#include "sim/rack.h"
#include "sim/shot.h"
#include "sim/table_state.h"
#include "text/messages.h"

namespace qv::match {

enum class Result { Lost, Won, Draw };

// The questions the network opens. One at a time; the answer is checked
// against the game as it is then.
enum class Question {
  DrawOffer,   // message 36: the opponent offers a draw
  IdleClaim,   // message 153: score the idle opponent a loss?
  FoulChoice,  // message 0: give the turn back to the opponent who fouled?
};

// Why watching a game ended.
enum class ObserveEnd { GameOver, Kicked, Left, PlayersGone };

namespace effect {

// Run this shot to rest, then call MatchFlow::shotFinished.
struct RunShot {
  sim::ShotOrigin origin = sim::ShotOrigin::Own;
  sim::ShotParams params;
  bool operator==(const RunShot&) const = default;
};
// The local cue ball was put down at exactly these integers (the shell
// redraws; the state already holds the position).
struct CueBallPlaced {
  int x = 0, y = 0;
  bool operator==(const CueBallPlaced&) const = default;
};
// A shot or placement ended on this client: for the log.
struct ShotDone {
  sim::ShotOrigin origin = sim::ShotOrigin::Own;
  std::string shotText;  // "aimX.aimY.power.spinX.spinY."
  std::string checksum;  // the position checksum after it ("1234.56")
  bool foul = false;
  std::string shooter;   // observing: the watched player's nick text that sent it
  bool operator==(const ShotDone&) const = default;
};
// The game's result goes to the web service (rating, nick without the
// playing mark, the win announcement) exactly once per game. The opponent's
// rating is the one its nick carried at game start.
struct ReportResult {
  Result result = Result::Draw;
  std::string opponentNick;  // the playing nick text at game start ("bob^1480_")
  int opponentRating = 0;
  int shotsWithPower = 0;
  int ownBallsPotted = 0;
  int ownShots = 0;
  int balanceChange = 0;
  bool operator==(const ReportResult&) const = default;
};
// Write the game record now with this result (only a won one is uploaded;
// a draw is written when the tables were found to differ).
struct WriteRecord {
  Result result = Result::Lost;
  // The opponent's playing nick at game start: the table may have forgotten
  // it by the time the record is written (an escape).
  std::string opponentNick;
  bool operator==(const WriteRecord&) const = default;
};
// The third shot with power of the game: the opponent goes into the
// pending-loss file until the result is stored.
struct AppendPendingLoss {
  std::string opponentNick;
  bool operator==(const AppendPendingLoss&) const = default;
};
// Open a Yes/No question (answer with the matching MatchFlow call) ...
struct Ask {
  Question question = Question::DrawOffer;
  bool operator==(const Ask&) const = default;
};
// ... or close the open one: the game moved on and the answer would no
// longer mean anything.
struct CloseQuestion {
  Question question = Question::DrawOffer;
  bool operator==(const CloseQuestion&) const = default;
};
// A line for the table window's chat (Windows-1257).
struct ChatLine {
  irc::ChatColour colour = irc::ChatColour::Black;
  std::string text;
  bool operator==(const ChatLine&) const = default;
};
// A numbered message in a warning box, e.g. the busy opponent (25).
struct Warning {
  int message = 0;
  bool operator==(const Warning&) const = default;
};
// The status panel and the table window's buttons are to be refreshed.
struct StatusChanged {
  bool operator==(const StatusChanged&) const = default;
};
// All confirmations are in and it is the local player's turn: beep or flash
// as the turn notice setting says, when the window is not active.
struct TurnNotice {
  bool operator==(const TurnNotice&) const = default;
};
// The opponent's draw offer was refused or the own one answered, etc.:
// nothing to do but log. (Kept apart from ChatLine so the bot can log it.)
struct DrawOffer {
  bool fromOpponent = false;
  bool accepted = false;  // meaningful for answers
  bool answer = false;    // an answer rather than an offer
  bool operator==(const DrawOffer&) const = default;
};
// The snooker foul choice was made, by this client or by the opponent.
struct FoulChoiceMade {
  bool byOpponent = false;
  rules::FoulAnswer answer = rules::FoulAnswer::TakeTurn;
  bool operator==(const FoulChoiceMade&) const = default;
};
// The two tables differ after shot `shotNumber`: the game ends as a draw.
struct Desync {
  int shotNumber = 0;
  std::string ownChecksum;
  std::string opponentChecksum;
  bool operator==(const Desync&) const = default;
};
// The table window may close now (the player left): the game is over here.
struct TableClosed {
  bool operator==(const TableClosed&) const = default;
};
// Observing started: the table holds the received positions (open the
// table window in observing mode). Nick texts without the suffix.
struct ObserveStarted {
  std::string player1;  // the player who sent the positions
  std::string player2;  // the player who was asked
  bool operator==(const ObserveStarted&) const = default;
};
// Observing is over (the table window closes unless the observer left it).
struct ObserveEnded {
  ObserveEnd reason = ObserveEnd::GameOver;
  bool operator==(const ObserveEnded&) const = default;
};
// A player's observers changed (the kick button's state).
struct ObserversChanged {
  int count = 0;
  bool operator==(const ObserversChanged&) const = default;
};
// A peer line or event the flow did not act on, and why.
struct Refused {
  std::string what;
  std::string why;
  bool operator==(const Refused&) const = default;
};

}  // namespace effect

using Effect = std::variant<effect::RunShot, effect::CueBallPlaced, effect::ShotDone, effect::ReportResult,
                            effect::WriteRecord, effect::AppendPendingLoss, effect::Ask, effect::CloseQuestion,
                            effect::ChatLine, effect::Warning, effect::StatusChanged, effect::TurnNotice,
                            effect::DrawOffer, effect::FoulChoiceMade, effect::Desync, effect::TableClosed,
                            effect::ObserveStarted, effect::ObserveEnded, effect::ObserversChanged,
                            effect::Refused>;

std::string describe(const Effect& effect);

struct Output {
  std::vector<std::string> lines;  // IRC lines, each ending in its CR
  std::vector<Effect> effects;
  void append(Output&& other);
};

// The keyword of the position check that follows every confirmation:
// "patikra:" + shot number + "|" + checksum. A client that does not know it
// ignores it.
inline constexpr std::string_view CheckKeyword = "patikra:";

struct GameStart {
  sim::GameKind kind = sim::GameKind::EightBall;
  int seed = 1;                  // 1 ... 1000
  irc::PlayerNick own;           // without the playing mark
  irc::PlayerNick opponent;      // the playing nick it will take
  bool ownBreaks = false;        // the challenger breaks
};

// A shot text exactly as a client writes it: five fields of 1 ... 9
// digits, each followed by "." and nothing else.
std::optional<sim::ShotParams> parseShotTextStrict(std::string_view text);
// A shot text's numbers as a player could have made them: power 0 (a
// placement, spin at the centre or 0 0) or 1 ... 95, and a spin point
// within the selector's reach.
bool isPlayableShot(const sim::ShotParams& p);
// Whether the cue ball in hand may be put down at exactly (x, y) by the
// player to move, by the placing rules of the table state (the home zone or
// the D before the break, no ball within 2R, inside the cushions).
bool placementAllowed(const sim::TableState& s, int x, int y);

class MatchFlow final : public rules::ResultReporter {
 public:
  static constexpr std::int64_t IdleClaimMs = 120'000;
  // A claim is honoured as a loss when the own turn has been idle this long:
  // the claimer counts from a moment a line's travel later than this client.
  static constexpr std::int64_t IdleClaimToleranceMs = 5'000;
  static constexpr std::size_t MaxQueuedShots = 4;
  // Peer lines that may wait for a running shot; departures always wait.
  static constexpr std::size_t MaxDeferredLines = 64;

  MatchFlow(sim::TableState& state, text::Language language);

  // ---- the game's start and end ---------------------------------------
  // A game starts (the lobby core's GameStarted): a new rack from the seed,
  // the peer state of both sides. Not ready until the opponent's nick change
  // is seen.
  // `random` draws the balls' looks only (sim::newRack).
  Output start(const GameStart& game, const sim::RandomInt& random = {});
  // The acceptor learns the challenger was already playing: reported as a
  // draw (only the playing mark goes), message 25 as a warning.
  Output opponentBusy();
  // The player closes the table window: an escape while the game runs
  // ("pabegau:1", lost), a goodbye after it ended ("isejau:1").
  Output leave();
  // This program may not play on (its version is too old): the running game
  // is reported as a draw.
  Output endAsDraw();

  // ---- what the lobby core reports ------------------------------------
  Output peerLine(const irc::effect::PeerLine& line, std::int64_t nowMs);
  Output nickChanged(const irc::PlayerNick& from, const irc::PlayerNick& to, std::int64_t nowMs);
  // A kick decides the game only when an operator made it (byOperator): the
  // kicked side loses. Anyone else's kick ends the game unrated (a draw).
  Output playerLeft(const irc::effect::PlayerLeft& left);
  Output ownKicked(const irc::effect::Kicked& kicked);
  Output connectionLost();
  // The lobby's one-second timer (any period does).
  Output tick(std::int64_t nowMs);

  // ---- the local player ----------------------------------------------
  // A stroke with power: RunShot and the "smugis:" line, or Refused.
  Output shoot(const sim::ShotParams& params, std::int64_t nowMs);
  // The cue ball in hand put down at (x, y), truncated by the caller: the
  // state's cue ball moves there exactly, the "smugis:" and
  // "patvirtinimas:1" lines go out and the turn stays. Refused (the ball
  // stays where it was) when the placing rules would not take the point.
  Output placeCueBall(int x, int y, std::int64_t nowMs);
  Output offerDraw();
  Output answerDrawOffer(bool accept);
  Output answerIdleClaim(bool scoreLoss, std::int64_t nowMs);
  // Yes to message 0 gives the turn back (rules::FoulAnswer::GiveTurn).
  Output answerFoulChoice(rules::FoulAnswer answer, std::int64_t nowMs);

  // ---- observers of this game --------------------------------------------
  // A requester named by the opponent (or forwarded to it) may take a slot
  // this long after.
  static constexpr std::int64_t ObserverRequestMs = 30'000;
  static constexpr int MinKickSeconds = 1;
  static constexpr int MaxKickSeconds = 60;
  // The settings: observers allowed at all, and the seconds a silent observer
  // may hold up the own turn before all are kicked (brought into 1 ... 60).
  void setObserverOptions(bool allowed, int kickSeconds);
  // The kick button: "spirtistebetojus:1" to the opponent and the observers.
  Output kickObservers(std::int64_t nowMs);
  int observerCount() const;
  bool kickAvailable() const { return s_.onlineGame && observerCount() > 0; }

  // ---- the shell's side of a shot --------------------------------------
  // The hooks for rules::finishShot: the result goes to the flow; the foul
  // choice is asked as a question, not inside the shot.
  rules::EndOfShotHooks shotEndHooks() { return {this, nullptr}; }
  Output shotFinished(sim::ShotOrigin origin, const sim::ShotParams& params, const rules::ShotOutcome& outcome,
                      std::int64_t nowMs);

  // ---- what the window asks -------------------------------------------
  // A game started and its table is still open (the opponent known).
  bool hasOpponent() const { return !s_.opponentNick.empty(); }
  bool running() const { return s_.onlineGame; }
  // The local player may aim and shoot now.
  bool mayShoot() const;
  // The draw button: an offer is still possible in this game.
  bool drawOfferAvailable() const { return s_.onlineGame && !drawOffered_; }
  std::optional<Question> openQuestion() const { return question_; }
  // Shot or placement handed to the shell and not finished yet.
  bool shotInProgress() const { return shotInProgress_; }
  const std::optional<irc::PlayerNick>& opponent() const { return opponent_; }

  // rules::ResultReporter: the rules decided the game (inside finishShot).
  void reportResult(bool lost, bool won, bool draw) override;

 private:
  Output endGame(Result result, bool writeRecord);
  void forgetOpponent();
  void updateIdleClocks(std::int64_t nowMs);
  bool waitingForOpponent() const;
  // What arrived during a shot, handled after it (see the top of this file).
  struct ConnectionEnd {};
  using Deferred = std::variant<irc::effect::PeerLine, irc::effect::NickChanged, irc::effect::PlayerLeft,
                                irc::effect::Kicked, ConnectionEnd>;
  bool defer(Deferred event, Output& out);
  Output handleDeferred(std::int64_t nowMs);
  std::optional<sim::ShotParams> acceptableShot(std::string_view payload, std::string& why) const;
  Output runQueued(std::int64_t nowMs);
  Output receiveShot(std::string_view payload, std::int64_t nowMs);
  Output receiveCheck(std::string_view payload);
  Output beginShot(sim::ShotOrigin origin, const sim::ShotParams& params, std::int64_t nowMs);
  Output confirm();
  Output compareChecks();
  Output closeQuestion();
  bool fromOpponent(const irc::PlayerNick& from) const;
  std::string opponentTargets() const;  // opponent and observers
  std::string opponentTarget() const;   // the opponent alone
  void send(Output& out, const std::string& target, std::string_view text) const;
  void refuse(Output& out, std::string what, std::string why) const;
  void chat(Output& out, irc::ChatColour colour, std::string text) const;
  std::string msg(int index, std::initializer_list<std::string_view> args = {}) const;
  bool confirmationsComplete() const;
  // Observers.
  struct ObserverRequest {
    std::string ircNick;  // "carol^1500fdsa"
    std::int64_t sinceMs = 0;
    bool sent = true;  // forwarded to the opponent's playing nick
  };
  Output observerLine(const irc::effect::PeerLine& line, std::int64_t nowMs);
  Output takeObserver(const irc::PlayerNick& from, std::string_view named, std::int64_t nowMs);
  Output removeObserver(std::string_view nickText, int message, irc::ChatColour colour);
  Output clearObservers();
  Output sendWaitingPositions();
  Output observersGone();
  void expireRequests(std::int64_t nowMs);
  bool observingAllowed() const;
  bool slotOf(std::string_view nickText, std::size_t& slot) const;
  bool isPending(std::string_view nickText) const;
  bool wasKicked(const irc::PlayerNick& nick) const;
  void sendCheck(Output& out);

  sim::TableState& s_;
  text::Language language_;
  std::optional<irc::PlayerNick> opponent_;  // the playing nick
  std::optional<irc::PlayerNick> opponentLobbyNick_;
  int opponentRatingAtStart_ = 0;
  bool ready_ = false;            // the opponent's nick change was seen
  bool resultReported_ = false;   // this game's ReportResult went out
  std::optional<Result> rulesResult_;  // set by reportResult during finishShot
  bool drawOffered_ = false;      // the own offer of this game was made
  bool opponentOfferedDraw_ = false;  // the opponent's one offer of this game came
  bool ownOfferPending_ = false;  // ... and is not answered yet
  bool awaitingFoulAnswer_ = false;
  bool opponentInHand_ = false;   // the opponent may still put the cue ball down
  bool shotInProgress_ = false;
  std::optional<Question> question_;
  std::deque<sim::ShotParams> queuedShots_;
  std::deque<Deferred> deferred_;
  std::size_t deferredLines_ = 0;  // peer lines among them
  // Who confirmed the last shot: the opponent, and observers by nick key.
  bool opponentConfirmed_ = false;
  std::set<std::string> observersConfirmed_;
  // Shots and placements run in this game, and the checksums after each.
  int shotNumber_ = 0;
  std::map<int, std::string> ownChecks_;
  std::map<int, std::string> opponentChecks_;
  bool desynced_ = false;
  // The inactivity clocks: the opponent's turn (for the claim) and the own.
  std::optional<std::int64_t> opponentIdleSinceMs_;
  std::optional<std::int64_t> ownIdleSinceMs_;
  // Observers: the requester this client forwarded to its opponent, the one
  // whose positions wait to be sent, and the one they were sent to. The
  // first and last get the game's shots until they take a slot or time out.
  std::optional<ObserverRequest> forwarded_;
  std::optional<ObserverRequest> waiting_;
  std::optional<ObserverRequest> answered_;
  bool observersAllowed_ = true;
  int kickSeconds_ = 30;
  std::optional<std::int64_t> silentObserverSinceMs_;
  // Names (nick keys) of the observers kicked from this game: they stay out.
  std::set<std::string> kickedObservers_;
  std::string lastChecksum_;  // of the table after shot shotNumber_
};

// The lobby core's effects that concern the game, handed to the flow: game
// start, the busy answer, peer lines, nick changes, leaves, kicks and the
// connection's end. Both shells route through this one function.
Output routeLobbyEffect(MatchFlow& flow, const irc::Effect& lobbyEffect, sim::GameKind kind,
                        const irc::PlayerNick& ownNick, std::int64_t nowMs);

}  // namespace qv::match
