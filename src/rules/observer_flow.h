// Watching someone else's eight-ball game: the observer's side of it.
//
// The observer asks one player (X) with "koordinates?:1"; X forwards the
// request to its opponent (Y), who sends the table's positions. From then on
// the observer runs every "smugis:" of the two players like an opponent does
// (with the observer's mirrored eight-ball rules, from Y's point of view),
// confirms each shot to both and compares its table with the players'
// position checks. Typed chat is not sent.
//
// Shots and checks are numbered: every line of a player reaches the observer
// in the order it was sent, and each player sends its check ("patikra:" +
// shot number + "|" + checksum) after every shot, so the shot that follows a
// check of number n is shot n + 1. Y sends the check of its table right
// after the positions; X sends its own when it forwards the request. A shot
// that Y's positions already hold is then skipped, and one made before the
// positions arrived (by X, who got the request first) waits for them.
//
// Positions count only from X, or from the opponent X named to the observer
// when it forwarded the request ("persiunciau:"): any IRC user can take a
// nick of the playing form and answer an open request. Nor is a table taken
// that no game can leave: balls off the cloth or piled on one another.
//
// Like the match flow it does no I/O and reads no clock: peer lines, shot
// ends and the time come in; lines and effects go out (match_flow.h).
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "rules/match_flow.h"

namespace qv::match {

// The asked player to the requester, when it forwards the request: "I sent
// it on to" + that opponent's nick with its suffix. Sent before the forward,
// so that it reaches the requester before the opponent's positions can.
inline constexpr std::string_view ForwardedKeyword = "persiunciau:";

// The payload of "koordinates:": x and y of every ball with two decimals,
// each followed by a blank, then "priesonickas:", the asked player's nick
// with its suffix, the sender's group digit, a blank and its turn code.
std::string formatPositionsPayload(const sim::TableState& s, std::string_view askedIrcNick, int group, int turnCode,
                                   char separator = '.');

struct PositionsPayload {
  std::vector<sim::Point> balls;
  std::string askedIrcNick;  // as written, suffix included
  int group = 0;             // 0 open table, 1 plain, 2 striped
  int turn = 1;              // 1 ... 4, from the sender's view
};

// Reads a positions payload for the balls of `table`: exactly that many
// pairs of finite numbers ("." or "," as decimal separator) that make a table
// at rest (tableAtRestFault), a player's nick, a group digit 0 ... 2 and a
// turn code 1 ... 4. Anything else gives nullopt and the reason in `why`.
std::optional<PositionsPayload> parsePositionsPayload(std::string_view payload, const sim::TableGeometry& table,
                                                      std::string* why = nullptr);

// A ball on the table (x > 15) may lie this far beyond the cushion line: one
// at rest in a pocket's mouth goes up to about 2 past it, between the jaws.
inline constexpr float OffClothAllowance = 5.0f;
// Two balls on the table may overlap this much. Racks do by up to 0.98 (the
// jitter brings neighbouring columns to 19 across and 9 down), balls a shot
// barely moved keep it, and the two-decimal cut adds up to 0.01.
inline constexpr float OverlapAllowance = 2.0f;

// Why balls at these positions (ball 0 first) cannot be a table between
// shots, or empty when they can: every ball on the cloth or in the potted
// column (x <= 15, the cue ball never), and no two on the cloth closer than
// two radii less OverlapAllowance.
std::string tableAtRestFault(const std::vector<sim::Point>& balls, const sim::TableGeometry& table);

class ObserverFlow {
 public:
  // An asked player that has not answered by then never will.
  static constexpr std::int64_t AnswerWaitMs = 30'000;
  // After the last shot of a game, the players' checks of it are awaited so long.
  static constexpr std::int64_t FinalCheckWaitMs = 5'000;
  // Shots held for the positions or for the shot before them. Positions on a
  // slow way may be many shots old when they come: all of those are needed.
  static constexpr std::size_t MaxWaitingShots = 64;

  ObserverFlow(sim::TableState& state, text::Language language);

  // The lobby's observe button: asks `player` (a playing nick) for the
  // positions. `own` is this client's nick.
  Output ask(const irc::PlayerNick& player, const irc::PlayerNick& own, std::int64_t nowMs);
  // A peer line; `playing` when this client is in a game of its own (then
  // positions are refused).
  Output peerLine(const irc::effect::PeerLine& line, bool playing, std::int64_t nowMs);
  // The shell ran the shot of effect::RunShot to rest (rules::playShot or
  // the window's runner with rules::finishShot).
  Output shotFinished(const sim::ShotParams& params, const rules::ShotOutcome& outcome, std::int64_t nowMs);
  Output nickChanged(const irc::PlayerNick& from, const irc::PlayerNick& to);
  Output playerLeft(const irc::effect::PlayerLeft& left);
  Output connectionLost();
  // The observer closes the table: "isejauisstebejimo:1" to both players.
  Output leave();
  Output tick(std::int64_t nowMs);

  // Whether this line is the observer's to handle (positions, or a watched
  // or asked player's game lines while asking or observing).
  bool concerns(const irc::effect::PeerLine& line) const;
  // Whether peerLine would start observing on this line: positions from the
  // asked player or the opponent it named, for the open request, that make a
  // table. A shell closes a practice table for such a line only.
  bool acceptsPositions(const irc::effect::PeerLine& line, bool playing, std::int64_t nowMs) const;

  bool asking() const { return asked_.has_value(); }
  bool observing() const { return observing_; }
  bool active() const { return asking() || observing(); }
  bool shotInProgress() const { return shotInProgress_; }
  // The watched players' nick texts (without the suffix); empty when idle.
  std::string player1() const { return player1_ ? player1_->text() : std::string(); }
  std::string player2() const { return player2_ ? player2_->text() : std::string(); }
  // The shot number of the table (as the players count), once known.
  std::optional<int> tableShotNumber() const { return tableNumber_; }

 private:
  struct WaitingShot {
    sim::ShotParams params;
    std::optional<int> number;
    std::string shooter;  // nick text
  };
  // Positions that answer the open request: the table, who sent it and the
  // other player of the game.
  struct Answer {
    PositionsPayload positions;
    irc::PlayerNick sender;
    irc::PlayerNick other;
  };
  bool isWatched(const irc::PlayerNick& nick) const;
  bool isAsked(const irc::PlayerNick& nick) const;
  std::optional<Answer> checkPositions(const irc::PlayerNick& from, std::string_view payload, bool playing,
                                       std::int64_t nowMs, std::string& why) const;
  Output startObserving(const irc::PlayerNick& from, std::string_view payload, bool playing, std::int64_t nowMs);
  Output receiveForwarded(const irc::PlayerNick& from, std::string_view payload);
  Output receiveShot(const irc::PlayerNick& from, std::string_view payload);
  Output receiveCheck(const irc::PlayerNick& from, std::string_view payload, std::int64_t nowMs);
  Output runNext();
  Output compare();
  Output end(ObserveEnd reason, bool closeTable);
  std::optional<int> nextNumberFrom(const irc::PlayerNick& from) const;
  std::string bothPlayers() const;
  void reset();
  std::string msg(int index, std::initializer_list<std::string_view> args = {}) const;

  sim::TableState& s_;
  text::Language language_;
  struct Asked {
    irc::PlayerNick player;
    irc::PlayerNick own;
    std::int64_t sinceMs = 0;
    // The opponent the asked player forwarded the request to, as it named it.
    std::optional<irc::PlayerNick> opponent;
  };
  std::optional<Asked> asked_;
  bool observing_ = false;
  std::optional<irc::PlayerNick> player1_;  // sent the positions
  std::optional<irc::PlayerNick> player2_;  // was asked
  bool awaitingBase_ = false;              // the check after the positions
  std::optional<int> tableNumber_;
  std::map<std::string, int> lastNumberFrom_;  // by nick key
  std::deque<WaitingShot> waiting_;
  bool shotInProgress_ = false;
  std::optional<WaitingShot> running_;
  std::map<int, std::string> ownChecks_;
  std::map<int, std::vector<std::string>> theirChecks_;
  bool mismatchReported_ = false;
  // The game's last shot was run: the players' checks of it are awaited.
  std::optional<int> finalShot_;
  std::int64_t finalSinceMs_ = 0;
  std::set<std::string> finalCheckers_;  // nick keys
  std::int64_t lastNowMs_ = 0;
};

// The lobby core's effects for a client that plays and observes: lines of
// the game being watched go to the observer, the rest as routeLobbyEffect
// routes them; a game of its own ends any observing first.
Output routeLobbyEffect(MatchFlow& flow, ObserverFlow& observer, const irc::Effect& lobbyEffect, sim::GameKind kind,
                        const irc::PlayerNick& ownNick, std::int64_t nowMs);

}  // namespace qv::match
