// The lobby's protocol core: one object that the Qt shell and the headless
// bot both drive. It owns the connection's Session, parses every line once,
// hands server lines to the Session and keyword lines to the lobby's
// handlers, and keeps the lobby's own state: the two offer lists, the
// opponent of a starting game, the flood credit, the automatic-reply limiter
// and the operator checks deferred until a game's result is reported.
//
// Like the Session it does no I/O and reads no clock: every input carries the
// time in milliseconds, and every call returns the lines to write and the
// effects to carry out (session.h, lobby_effects.h).
//
// What it trusts:
//  - a keyword counts only at the very start of the text of a PRIVMSG sent
//    to this client's nick; "kantekst:", "ivykis:" and "komanda:/versija"
//    also when sent to the lobby channel, and so do the operator kinds (an
//    operator speaks to everybody at once);
//  - the sender must be a player's nick (nick.h). The operator kinds
//    ("admintekst:", "versija?:", "nustatymai?:") come only from the server
//    or from a configured operator nick, and a kick decides a game only when
//    it comes from one of those (effect::PlayerLeft::byOperator);
//  - "sutikimas:" starts a game only from a player in my offers with a seed
//    of 1 ... 1000; any other is answered as a busy player is
//    ("asjauzaidziu:1") and starts nothing;
//  - automatic replies (refusals, busy answers, version reports, the
//    checksum question) go out at most once per sender per minute;
//  - a tournament channel is known by the channel field alone; on it only
//    "kanteksttrn:", "atnaujtrn:" and "komanda:" count, and they go to the
//    tournament side as effects (it knows who may say what); "trnivyk:"
//    counts only on the lobby channel and about its sender, "trnzaidimas:"
//    only from the running game's opponent.
// Every line it refuses comes back as effect::Ignored with the reason; a
// keyword of the game layer comes back as effect::PeerLine.
//
// Chat texts are composed here, in the display language of the options, and
// come back as effect::ChatLine: the connection's notices (connected, lost,
// joins, leaves, kicks, ban, nick in use), the challenge notices, received
// chat of every kind, game events, and the own lines sent through the chat
// inputs.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "irc/message.h"
#include "irc/nick.h"
#include "irc/session.h"
#include "text/messages.h"

namespace qv::irc {

// The facts the version and checksum reports carry.
struct DiagnosticFacts {
  int version = 151;
  bool openGl = false;
  int pauseMs = 0;
  int stepsPerFrame = 12;
  std::string osVersion = "klaida";  // "major.minor,build"; "klaida" when unknown
  int systemLanguage = 1;            // 0 when the user's country is Lithuania
  bool sound = true;
  // The speed figure of benchmarkRounds, measured once by the shell.
  long benchmark = 0;
};

struct LobbyOptions {
  // The language of the texts composed here, and of the rating-filter refusal.
  text::Language language = text::Language::Lithuanian;

  // Refuse every challenge, with this reason (at most MaxReasonLength bytes).
  bool refuseAll = false;
  std::string refuseReason = DefaultRefuseReason();

  // Refuse challengers rated outside from ... to.
  bool ratingFilter = false;
  int ratingFrom = 1000;
  int ratingTo = 3000;

  // Apply the ignore list: base names, compared without regard to case.
  bool ignoring = false;
  std::vector<std::string> ignored;

  // IRC nicks (suffix included) allowed to send the operator kinds and whose
  // kicks decide a game, besides the server itself.
  std::vector<std::string> operators;

  // Notice switches of the settings.
  bool joinLeaveNotices = true;
  bool offerNotices = true;
  bool eventNotices = false;
  // "trnivyk:" tournament events in the lobby chat.
  bool tournamentNotices = true;

  DiagnosticFacts diagnostics;

  static constexpr std::size_t MaxReasonLength = 30;
  // "šiaip" in Windows-1257.
  static std::string DefaultRefuseReason() { return "\xF0iaip"; }
};

// The speed figure of the version report: starting from 13.131313, 3000
// square roots make a round; rounds are counted until `durationMs` of
// `nowMs` have passed, the clock read every 10 rounds. A clock that never
// advances stops the count at `maxRounds`.
long benchmarkRounds(const std::function<std::int64_t()>& nowMs, std::int64_t durationMs = 250,
                     long maxRounds = 100'000'000);

// The display text of a game event payload ("1|a^1500|b^1480|") in `lang`,
// without the leading "* "; empty when the payload is not an event. Missing
// fields are empty; nothing in a field is read as a placeholder.
std::string formatEvent(std::string_view payload, text::Language lang);
// An event payload: the one-digit code, then each field followed by "|"
// ("3|ann^1500|Cup|17|"). Empty when the code is not 1 ... 5 or a field holds
// "|", CR or LF (a typed text must not add fields or end the line).
std::optional<std::string> buildEvent(int code, const std::vector<std::string>& fields);

class LobbyClient {
public:
  static constexpr int MaxFloodCredit = 10;
  static constexpr int FloodLineCost = 3;
  static constexpr int FloodWarning = 3;  // warn at this credit or less
  static constexpr std::int64_t FloodRefillMs = 1000;
  static constexpr std::int64_t ReplyIntervalMs = 60'000;
  static constexpr int MinSeed = 1;
  static constexpr int MaxSeed = 1000;

  explicit LobbyClient(SessionSettings settings, LobbyOptions options = {});

  // The socket's events and the shell's one-second timer (any period does).
  Output connected(std::int64_t nowMs);
  Output handleLine(std::string_view line, std::int64_t nowMs);
  Output disconnected();
  Output tick(std::int64_t nowMs);

  // Quits the server (session.h); the quit texts follow the display language.
  Output quit(QuitReason reason, std::string_view text = {});
  // Asks for a new own nick (a new rating after a game, back from playing).
  Output changeNick(const PlayerNick& nick);

  // The lobby's buttons. Each does nothing (empty output) when the lobby
  // would not offer it: not in the channel, a game running, the player not
  // in the list it needs.
  //   challenge: a listed player, not playing, not this client, not already
  //   in either offer list.
  Output challenge(const PlayerNick& player);
  //   takeBack: a player of my offers.
  Output takeBack(const PlayerNick& player);
  //   accept: a player of offers to me, seed 1 ... 1000 drawn by the caller;
  //   the game starts on this side at once (effect::GameStarted).
  Output accept(const PlayerNick& player, int seed);
  //   refuse: a player of offers to me.
  Output refuse(const PlayerNick& player);

  // A typed line for the lobby channel (chat commands are the chat's; only
  // "/versija" is understood here). Costs flood credit.
  Output sendLobbyChat(std::string_view text, std::int64_t nowMs);
  // A typed line for a player's private tab (no flood limit).
  Output sendPrivateChat(const PlayerNick& player, std::string_view text);
  // A typed line for the opponent in the table window's chat.
  Output sendGameChat(std::string_view text);
  // Asks every client in the channel for its version report.
  Output sendVersionQuery();
  // Asks the opponent for its position checksum ("/kodas").
  Output requestCode();
  // The answer to effect::CodeRequested: the checksum label text
  // ("Teis. kodas: 1234.56") and the current shot text.
  Output answerCodeRequest(std::string_view checksumText, std::string_view shotText);

  // Tournament channels (the lobby channel + "-" + id; ids as
  // isTournamentId). Each does nothing without the connection or with a bad id.
  //   join / leave: "join " + channel, "PART :" + channel.
  Output joinTournament(std::string_view id);
  Output leaveTournament(std::string_view id);
  //   a typed chat line, flood-checked with the lobby chat's credit; the own
  //   line and the flood warning come back as effect::TournamentChatLine.
  Output sendTournamentChat(std::string_view id, std::string_view text, std::int64_t nowMs);
  //   tells the channel's clients that the tournament changed ("atnaujtrn:").
  Output sendTournamentChange(std::string_view id, long checksum);
  //   asks the channel's clients for their versions.
  Output sendTournamentVersionQuery(std::string_view id);
  // The accepted game is tournament `id`'s pairing: the opponent is told under
  // both its nicks (the playing one it is taking and the one listed).
  Output sendTournamentGame(const PlayerNick& opponent, std::string_view id);
  // A tournament event ("trnivyk:", buildEvent) to the lobby channel, shown in
  // the own lobby chat in blue; nothing when the event cannot be built.
  Output announceTournamentEvent(int code, const std::vector<std::string>& fields);
  // The base names of the participation tournament's players: their
  // challenges pass the refusal and rating filters.
  void setTournamentPlayers(std::vector<std::string> names) { tournamentPlayers_ = std::move(names); }
  bool isTournamentPlayer(const PlayerNick& player) const;

  // The game's result was reported: the operator checks that arrived during
  // the game run now.
  Output gameEnded();
  // The table window is shown or closed. The last opponent stays known
  // after the table closes: its game chat then goes to the lobby.
  void setTableShown(bool shown);

  void setOptions(LobbyOptions options);
  const LobbyOptions& options() const { return options_; }

  const Session& session() const { return session_; }
  const std::vector<PlayerNick>& offersToMe() const { return offersToMe_; }
  const std::vector<PlayerNick>& myOffers() const { return myOffers_; }
  // The opponent of the current or last game, with the playing mark.
  const std::optional<PlayerNick>& opponent() const { return opponent_; }
  // A game started and its result is not reported yet.
  bool gameRunning() const { return gameRunning_; }
  bool tableShown() const { return tableShown_; }
  int floodCredit() const { return floodCredit_; }

private:
  void dispatch(const Message& message, std::string_view line, std::int64_t nowMs, Output& out);
  void fromSession(Output&& sessionOut, Output& out);
  void onChallenge(const PlayerNick& from, const Message& message, std::string_view line, std::int64_t nowMs,
                   Output& out);
  void onWithdrawn(const PlayerNick& from, std::string_view line, Output& out);
  void onRefused(const PlayerNick& from, std::string_view reason, bool automatic, std::string_view line, Output& out);
  void onAccepted(const PlayerNick& from, std::string_view payload, std::string_view line, std::int64_t nowMs,
                  Output& out);
  void onBusy(const PlayerNick& from, std::string_view line, Output& out);
  void onEvent(const PlayerNick& from, std::string_view payload, std::string_view line, Output& out);
  void onOperator(std::string_view keyword, const Message& message, std::string_view line, Output& out);
  void onTournamentLine(const std::string& id, std::string_view keyword, const Message& message,
                        std::string_view line, std::int64_t nowMs, Output& out);
  void onTournamentEvent(const PlayerNick& from, std::string_view payload, std::string_view line, Output& out);
  void onTournamentGame(const PlayerNick& from, std::string_view payload, std::string_view line, Output& out);
  bool spendFloodCredit(std::int64_t nowMs, Output& out);
  void onCommand(const PlayerNick& from, std::string_view payload, bool toChannel, std::string_view line,
                 std::int64_t nowMs, Output& out);
  void answerBusy(const PlayerNick& to, std::int64_t nowMs, Output& out);
  void startGame(const PlayerNick& opponent, int seed, bool ownBreaks, Output& out);
  void forget(const PlayerNick& player, Output& out);
  void clearOffers(Output& out);
  void refill(std::int64_t nowMs);
  void reset();
  bool mayReply(const PlayerNick& to, std::int64_t nowMs);
  bool isIgnored(const PlayerNick& player) const;
  bool isOperator(const Message& message) const;
  // The kick effects of an operator's KICK line carry that it was one.
  static void markOperatorKick(Output& sessionOut);
  std::string versionReport() const;
  std::string msg(int index, std::initializer_list<std::string_view> args = {}) const;
  void chat(Output& out, ChatTarget target, ChatColour colour, std::string text, std::string peer = {}) const;

  Session session_;
  LobbyOptions options_;
  std::vector<PlayerNick> offersToMe_;
  std::vector<PlayerNick> myOffers_;
  std::optional<PlayerNick> opponent_;
  bool gameRunning_ = false;
  bool tableShown_ = false;
  bool versionCheckDeferred_ = false;
  bool settingsReloadDeferred_ = false;
  int floodCredit_ = MaxFloodCredit;
  std::int64_t lastRefillMs_ = 0;
  bool connected_ = false;
  // The time of the last automatic reply to each sender (lower-case nick).
  std::unordered_map<std::string, std::int64_t> lastReply_;
  std::vector<std::string> tournamentPlayers_;
};

}  // namespace qv::irc
