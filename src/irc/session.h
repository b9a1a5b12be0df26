// One IRC connection of the lobby as a state machine: registration, PING,
// the channel's names lists, who joins, leaves, is kicked or changes nick,
// the server's refusals and quitting.
//
// It does no I/O and keeps no clock: the shell feeds it the socket's events
// (connected, each line, disconnected) and timer ticks with the time in
// milliseconds, and carries out what comes back: lines to write, each ready
// for one write, and effects to show or act on.
//
// Lines are recognised by their parsed command and parameters only. Numerics
// and PING count only from the server; a QUIT, PART or KICK reason, or a chat
// text, is never read for anything but its own meaning. Nicks are compared
// whole.
//
// Whether this client is in the lobby channel is explicit state: it is in
// from the server's echo of its own JOIN (or the first names line of the
// channel) until it leaves, is kicked or the connection ends. That state, not
// whether the member list happens to be empty, decides the join after the
// welcome, the "hostas?:" question and the rejoin on PING.
//
// Tournament channels (the lobby channel + "-" + id) are not the lobby: their
// joins, parts and names become effect::Tournament* for the tournament side
// and never change the member list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <unordered_set>
#include <variant>
#include <vector>

#include "irc/lobby_effects.h"
#include "irc/message.h"
#include "irc/nick.h"

namespace qv::irc {

namespace effect {

// The server's welcome (001): the nick is taken.
struct Registered {
  bool operator==(const Registered&) const = default;
};
// The server confirmed this client's join to the lobby channel.
struct JoinedChannel {
  std::string channel;
  bool operator==(const JoinedChannel&) const = default;
};
// This client left the lobby channel by its own PART.
struct LeftChannel {
  std::string channel;
  bool operator==(const LeftChannel&) const = default;
};
struct PlayerJoined {
  PlayerNick player;
  bool operator==(const PlayerJoined&) const = default;
};
enum class Leave { Quit, Part, Kick, NickChange };
// A player is no longer in the lobby: quit (reason as the server relays it),
// left the channel, was kicked (`by` the kicker's nick) or took a nick that
// is not a player's.
//
// `byOperator` (kicks only): the kick came from the server or a configured
// operator. Only the lobby client knows the operators and sets it
// (LobbyOptions::operators); the session alone leaves it false.
struct PlayerLeft {
  PlayerNick player;
  Leave how = Leave::Quit;
  std::string reason;
  std::string by;
  bool byOperator = false;
  bool operator==(const PlayerLeft&) const = default;
};
struct NickChanged {
  PlayerNick from;
  PlayerNick to;
  bool operator==(const NickChanged&) const = default;
};
// The server confirmed this client's own nick change.
struct OwnNickChanged {
  PlayerNick from;
  PlayerNick to;
  bool operator==(const OwnNickChanged&) const = default;
};
// A names batch of the lobby channel ended (366): every player in the
// channel, this client included, in the order the server listed them.
struct NamesComplete {
  std::vector<PlayerNick> players;
  bool operator==(const NamesComplete&) const = default;
};
// This client's "user@host" as others see it (the same-computer check).
struct OwnHostLearned {
  std::string userAndHost;
  bool operator==(const OwnHostLearned&) const = default;
};
// Another client in the channel carries this client's player name: this
// client quits.
struct NickCollision {
  PlayerNick other;
  bool operator==(const NickCollision&) const = default;
};
// This client was kicked from the lobby channel; the connection is closed.
// `byOperator` as for PlayerLeft.
struct Kicked {
  std::string by;
  std::string reason;
  bool byOperator = false;
  bool operator==(const Kicked&) const = default;
};
// The server refused the nick (433 in use, 432 not acceptable); the
// connection is closed.
struct NickInUse {
  std::string nick;
  bool operator==(const NickInUse&) const = default;
};
struct NickRefused {
  std::string nick;
  bool operator==(const NickRefused&) const = default;
};
// Banned from the channel (474); the connection is closed.
struct Banned {
  std::string channel;
  bool operator==(const Banned&) const = default;
};
// The server's ERROR line (it closes the connection after it), or no welcome
// in time.
struct ServerError {
  std::string text;
  bool operator==(const ServerError&) const = default;
};
// The server's PING, answered; the token for the raw log.
struct Pinged {
  std::string token;
  bool operator==(const Pinged&) const = default;
};
// Tell the web service that this player has gone (its log-off request).
struct ServiceLogOff {
  std::string name;
  bool operator==(const ServiceLogOff&) const = default;
};
// The shell closes the socket.
struct CloseConnection {
  bool operator==(const CloseConnection&) const = default;
};
// The socket is gone; `expected` when this client quit or closed it itself.
struct Disconnected {
  bool expected = false;
  bool operator==(const Disconnected&) const = default;
};
// Tournament channels (the lobby channel + "-" + decimal id) have their own
// member lists on the tournament side; their lines never touch the lobby's.
// A player (or this client, `own`) joined or left tournament channel `id`.
struct TournamentJoin {
  std::string id;
  PlayerNick player;
  bool own = false;
  bool operator==(const TournamentJoin&) const = default;
};
struct TournamentPart {
  std::string id;
  PlayerNick player;
  bool own = false;
  bool operator==(const TournamentPart&) const = default;
};
// A names batch of tournament channel `id` ended: its players, this client
// included, without duplicates, in the order the server listed them.
struct TournamentNames {
  std::string id;
  std::vector<PlayerNick> players;
  bool operator==(const TournamentNames&) const = default;
};
// While this client is in a tournament channel: any other player quit or
// changed nick (this client's own nick too), whether or not the lobby lists
// it; the tournament lists follow their own members. A nick changed to one
// that is not a player's counts as a quit.
struct TournamentQuit {
  PlayerNick player;
  std::string reason;
  bool operator==(const TournamentQuit&) const = default;
};
struct TournamentNick {
  PlayerNick from;
  PlayerNick to;
  bool operator==(const TournamentNick&) const = default;
};
// A line the session refused, and why.
struct Ignored {
  std::string line;
  std::string why;
  bool operator==(const Ignored&) const = default;
};

}  // namespace effect

using Effect = std::variant<effect::Registered, effect::JoinedChannel, effect::LeftChannel, effect::PlayerJoined,
                            effect::PlayerLeft, effect::NickChanged, effect::OwnNickChanged, effect::NamesComplete,
                            effect::OwnHostLearned, effect::NickCollision, effect::Kicked, effect::NickInUse,
                            effect::NickRefused, effect::Banned, effect::ServerError, effect::Pinged,
                            effect::ServiceLogOff, effect::CloseConnection, effect::Disconnected, effect::Ignored,
                            effect::TournamentJoin, effect::TournamentPart, effect::TournamentNames,
                            effect::TournamentQuit, effect::TournamentNick,
                            // the lobby's own (lobby_effects.h)
                            effect::ChatLine, effect::ChallengeReceived, effect::ChallengeWithdrawn,
                            effect::ChallengeRefused, effect::ChallengeSent, effect::OffersChanged, effect::Blink,
                            effect::SameComputerChallenge, effect::GameStarted, effect::OpponentBusy,
                            effect::VersionCheckRequested, effect::SettingsReloadRequested, effect::CodeRequested,
                            effect::CodeAnswered, effect::NoSuchPlayer, effect::PrivateMessage, effect::PeerLine,
                            effect::TournamentChat, effect::TournamentChanged, effect::TournamentGame,
                            effect::TournamentChatLine, effect::TournamentGameEvent, effect::TournamentGameChat>;

// Readable form for logs and test failures ("PlayerJoined bob^1480fdsa").
std::string describe(const Effect& effect);
namespace effect {
inline void PrintTo(const Effect& effect, std::ostream* out) { *out << describe(effect); }
}  // namespace effect

// The id of a tournament channel: `channel` is `lobbyChannel` (letter case
// aside) + "-" + a decimal id of 1 to 9 digits without a leading zero. Only
// the channel field of a command is ever given here, never a searched text.
std::optional<std::string> tournamentIdOf(std::string_view lobbyChannel, std::string_view channel);
// The channel of tournament `id`.
std::string tournamentChannel(std::string_view lobbyChannel, std::string_view id);
// Whether `id` is a tournament id as tournamentIdOf reads it.
bool isTournamentId(std::string_view id);

struct Output {
  std::vector<std::string> lines;  // each ends in its CR (commands.h)
  std::vector<Effect> effects;
};

// Why this client quits; each has its own reason text.
enum class QuitReason {
  Disconnect,     // the lobby's disconnect command or connect button
  Close,          // the lobby window closes: the quit text setting
  Typed,          // "/quit" with a reason typed in the lobby
  Flood,          // the flood limit was reached
  Inactivity,     // the lobby was idle too long
  NickCollision,  // the own name is twice in the channel
};

// The reason texts in the active language; Close and Typed bring their own.
struct QuitTexts {
  std::string disconnect = "disconnecting";
  std::string flood = "flooding...";
  std::string inactivity = "inactivity";
  std::string nickCollision = "nickname collision";
};

struct SessionSettings {
  PlayerNick own;
  std::string channel;       // "#qvrtpl" or "#qvrtsn"
  std::string computerName;  // for the user line
  QuitTexts quitTexts;
  // Without the server's welcome by then the connection is given up.
  std::int64_t welcomeTimeoutMs = 60'000;
};

class Session {
public:
  enum class State {
    Disconnected,  // no connection, or the connection is being closed
    Registering,   // user and nick sent, waiting for the welcome
    Registered,    // welcomed by the server
  };

  // A channel batch larger than this is not a lobby: the rest is refused.
  static constexpr std::size_t MaxMembers = 20'000;
  // Names batches of tournament channels kept at once (the participation
  // and the organiser's tabs); more are refused.
  static constexpr std::size_t MaxTournamentBatches = 24;

  explicit Session(SessionSettings settings);

  // The socket connected: sends the user and nick lines.
  Output connected(std::int64_t nowMs);
  // One line from the server, without its line end.
  Output handleLine(std::string_view line, std::int64_t nowMs = 0);
  // The same for a line already parsed (the dispatcher parses once);
  // `line` is the text `message` was parsed from.
  Output handle(const Message& message, std::string_view line, std::int64_t nowMs = 0);
  // The socket closed (by the server, the network or this client).
  Output disconnected();
  // The shell's timer.
  Output tick(std::int64_t nowMs);

  // Quits the server. `text` is the reason for Close and Typed; the other
  // reasons take theirs from the quit texts.
  Output quit(QuitReason reason, std::string_view text = {});
  // Asks for a new own nick (playing mark, new rating); the own nick changes
  // when the server confirms it.
  Output changeNick(const PlayerNick& nick);
  void setQuitTexts(QuitTexts texts) { settings_.quitTexts = std::move(texts); }

  State state() const { return state_; }
  bool inChannel() const { return inChannel_; }
  const PlayerNick& ownNick() const { return settings_.own; }
  const std::string& channel() const { return settings_.channel; }
  // Empty until the "hostas?:" echo arrived.
  const std::string& ownUserAndHost() const { return ownUserAndHost_; }
  // The players in the lobby channel, this client included once it is in.
  const std::vector<PlayerNick>& members() const { return members_; }
  // The member whose IRC nick is exactly `ircNick` (letter case aside).
  const PlayerNick* member(std::string_view ircNick) const;
  // The ids of the tournament channels this client is in.
  const std::set<std::string>& tournamentChannels() const { return tournamentChannels_; }

private:
  void onNames(const Message& message, std::string_view line, Output& out);
  void onTournamentNames(const std::string& id, const Message& message, std::string_view line, Output& out);
  void onTournamentEndOfNames(const std::string& id, Output& out);
  void onTournamentJoinOrPart(const std::string& id, const Message& message, std::string_view line, Output& out);
  void onEndOfNames(Output& out);
  void onJoin(const Message& message, std::string_view line, Output& out);
  void onPart(const Message& message, std::string_view line, Output& out);
  void onQuit(const Message& message, std::string_view line, Output& out);
  void onKick(const Message& message, std::string_view line, Output& out);
  void onNick(const Message& message, std::string_view line, Output& out);
  void onPing(const Message& message, Output& out);
  void onPrivmsg(const Message& message, std::string_view line, Output& out);
  void enterChannel(Output& out);
  void sendJoin(Output& out);
  void close(Output& out);
  void clear();
  bool isOwn(std::string_view ircNick) const;
  std::optional<std::size_t> indexOf(std::string_view ircNick) const;

  SessionSettings settings_;
  State state_ = State::Disconnected;
  bool open_ = false;  // between the socket's connected and disconnected events
  bool inChannel_ = false;
  bool askedHost_ = false;
  bool quitting_ = false;
  std::int64_t welcomeDeadline_ = 0;
  std::string ownUserAndHost_;
  std::vector<PlayerNick> members_;
  // The names batch being received, and its nicks in lower case.
  std::vector<PlayerNick> batch_;
  std::unordered_set<std::string> batchNicks_;
  // Names batches of tournament channels by id.
  struct TournamentBatch {
    std::vector<PlayerNick> players;
    std::unordered_set<std::string> nicks;
  };
  std::map<std::string, TournamentBatch> tournamentBatches_;
  // The tournament channels this client is in (from the server's echo of its JOIN).
  std::set<std::string> tournamentChannels_;
};

}  // namespace qv::irc
