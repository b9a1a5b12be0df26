/*
 * Runs the client's side of an IRC connection as a state machine without any input or output of
 * its own: each call returns an Output with the lines to send and the effects to act on.
 * connected() starts the registration, handleLine() parses what arrives and handle() passes it to
 * the on... methods, and disconnected() ends the cycle. The state goes from Disconnected to
 * Registering to Registered and back; while it is Disconnected, received lines are dropped. Names
 * replies gather in batches and take effect only at the end-of-names reply. The lobby's member
 * list is kept here, whereas tournament channels are only reported through effects.
 */
#include "irc/session.h"

#include <algorithm>
#include <type_traits>
#include <utility>

#include "irc/commands.h"

namespace qv::irc {

namespace {

constexpr std::string_view HostQuestion = "hostas?:";

// A line that came from a user relayed by the server.
bool fromUser(const Message& message) { return !message.nick.empty() && !fromServerSide(message); }

// An empty optional adds nothing, so a line that could not be built is simply not sent.
void push(std::vector<std::string>& lines, std::optional<std::string> line) {
  if (line) lines.push_back(std::move(*line));
}

// Reports a line that was not acted on, with the reason, so that it leaves a trace in the effects
// instead of vanishing.
void ignore(Output& out, std::string_view line, std::string_view why) {
  out.effects.push_back(effect::Ignored{std::string(line), std::string(why)});
}

// The switch has no default, which lets compilers warn when an enumerator lacks a case; "?" is
// left for a value that no case names.
std::string_view leaveName(effect::Leave how) {
  switch (how) {
    case effect::Leave::Quit: return "quit";
    case effect::Leave::Part: return "part";
    case effect::Leave::Kick: return "kick";
    case effect::Leave::NickChange: return "nick change";
  }
  return "?";
}

std::string_view chatTargetName(ChatTarget target) {
  switch (target) {
    case ChatTarget::Lobby: return "lobby";
    case ChatTarget::Private: return "private";
    case ChatTarget::Game: return "game";
  }
  return "?";
}

std::string_view chatColourName(ChatColour colour) {
  switch (colour) {
    case ChatColour::Black: return "black";
    case ChatColour::Navy: return "navy";
    case ChatColour::Maroon: return "maroon";
    case ChatColour::Red: return "red";
    case ChatColour::Teal: return "teal";
    case ChatColour::Green: return "green";
    case ChatColour::Silver: return "silver";
    case ChatColour::Blue: return "blue";
  }
  return "?";
}

}  // namespace

// The value is 0xRRGGBB, with red in the high byte: Maroon is 0x800000 (red 128) and Navy is
// 0x000080 (blue 128).
std::uint32_t rgbOf(ChatColour colour) {
  switch (colour) {
    case ChatColour::Black: return 0x000000;
    case ChatColour::Navy: return 0x000080;
    case ChatColour::Maroon: return 0x800000;
    case ChatColour::Red: return 0xFF0000;
    case ChatColour::Teal: return 0x008080;
    case ChatColour::Green: return 0x008000;
    case ChatColour::Silver: return 0xC0C0C0;
    case ChatColour::Blue: return 0x0000FF;
  }
  return 0;
}

// The visitor is compiled once for each effect type, and if constexpr keeps just the matching
// branch, so a branch may use fields that other effects lack. A new effect type without a branch
// reaches the static_assert at the end and stops the build.
std::string describe(const Effect& effect) {
  return std::visit(
      [](const auto& e) -> std::string {
        using T = std::decay_t<decltype(e)>;
        using namespace effect;
        if constexpr (std::is_same_v<T, Registered>) return "Registered";
        else if constexpr (std::is_same_v<T, JoinedChannel>) return "JoinedChannel " + e.channel;
        else if constexpr (std::is_same_v<T, LeftChannel>) return "LeftChannel " + e.channel;
        else if constexpr (std::is_same_v<T, PlayerJoined>) return "PlayerJoined " + e.player.ircNick();
        else if constexpr (std::is_same_v<T, PlayerLeft>)
          return "PlayerLeft " + e.player.ircNick() + " (" + std::string(leaveName(e.how)) + ", reason \"" + e.reason +
                 "\", by \"" + e.by + "\"" + (e.byOperator ? ", an operator" : "") + ")";
        else if constexpr (std::is_same_v<T, NickChanged>)
          return "NickChanged " + e.from.ircNick() + " -> " + e.to.ircNick();
        else if constexpr (std::is_same_v<T, OwnNickChanged>)
          return "OwnNickChanged " + e.from.ircNick() + " -> " + e.to.ircNick();
        else if constexpr (std::is_same_v<T, NamesComplete>) {
          std::string text = "NamesComplete [";
          // The blank goes before each nick but the first, so an empty list gives "[]" and two
          // nicks give "[a b]".
          for (std::size_t i = 0; i < e.players.size(); ++i) text += (i ? " " : "") + e.players[i].ircNick();
          return text + "]";
        } else if constexpr (std::is_same_v<T, OwnHostLearned>) return "OwnHostLearned " + e.userAndHost;
        else if constexpr (std::is_same_v<T, NickCollision>) return "NickCollision with " + e.other.ircNick();
        else if constexpr (std::is_same_v<T, Kicked>)
          return "Kicked by " + e.by + (e.byOperator ? ", an operator" : "") + " (" + e.reason + ")";
        else if constexpr (std::is_same_v<T, NickInUse>) return "NickInUse " + e.nick;
        else if constexpr (std::is_same_v<T, NickRefused>) return "NickRefused " + e.nick;
        else if constexpr (std::is_same_v<T, Banned>) return "Banned from " + e.channel;
        else if constexpr (std::is_same_v<T, ServerError>) return "ServerError " + e.text;
        else if constexpr (std::is_same_v<T, Pinged>) return "Pinged " + e.token;
        else if constexpr (std::is_same_v<T, ServiceLogOff>) return "ServiceLogOff " + e.name;
        else if constexpr (std::is_same_v<T, CloseConnection>) return "CloseConnection";
        else if constexpr (std::is_same_v<T, Disconnected>)
          return std::string("Disconnected") + (e.expected ? " (expected)" : " (lost)");
        else if constexpr (std::is_same_v<T, Ignored>) return "Ignored \"" + e.line + "\": " + e.why;
        else if constexpr (std::is_same_v<T, TournamentJoin>)
          return "TournamentJoin " + e.id + " " + e.player.ircNick() + (e.own ? " (own)" : "");
        else if constexpr (std::is_same_v<T, TournamentPart>)
          return "TournamentPart " + e.id + " " + e.player.ircNick() + (e.own ? " (own)" : "");
        else if constexpr (std::is_same_v<T, TournamentNames>) {
          std::string text = "TournamentNames " + e.id + " [";
          for (std::size_t i = 0; i < e.players.size(); ++i) text += (i ? " " : "") + e.players[i].ircNick();
          return text + "]";
        } else if constexpr (std::is_same_v<T, TournamentQuit>)
          return "TournamentQuit " + e.player.ircNick() + " \"" + e.reason + "\"";
        else if constexpr (std::is_same_v<T, TournamentNick>)
          return "TournamentNick " + e.from.ircNick() + " -> " + e.to.ircNick();
        else if constexpr (std::is_same_v<T, TournamentChat>)
          return "TournamentChat " + e.id + " from " + e.from.ircNick() + " \"" + e.text + "\"";
        else if constexpr (std::is_same_v<T, TournamentChanged>)
          return "TournamentChanged " + e.id + " from " + e.from.ircNick() + " checksum " + e.checksum;
        else if constexpr (std::is_same_v<T, TournamentGame>)
          return "TournamentGame " + e.id + " from " + e.from.ircNick();
        else if constexpr (std::is_same_v<T, TournamentGameEvent>)
          return "TournamentGameEvent from " + e.from.ircNick() + " \"" + e.text + "\"";
        else if constexpr (std::is_same_v<T, TournamentGameChat>)
          return "TournamentGameChat from " + e.from.ircNick() + " \"" + e.text + "\"";
        else if constexpr (std::is_same_v<T, TournamentChatLine>)
          return "TournamentChatLine " + e.id + " " + std::string(chatColourName(e.colour)) + " \"" + e.text + "\"";
        else if constexpr (std::is_same_v<T, ChatLine>)
          return "ChatLine " + std::string(chatTargetName(e.target)) + (e.peer.empty() ? "" : " " + e.peer) + " " +
                 std::string(chatColourName(e.colour)) + " \"" + e.text + "\"";
        else if constexpr (std::is_same_v<T, ChallengeReceived>) return "ChallengeReceived from " + e.from.ircNick();
        else if constexpr (std::is_same_v<T, ChallengeWithdrawn>) return "ChallengeWithdrawn by " + e.from.ircNick();
        else if constexpr (std::is_same_v<T, ChallengeRefused>)
          return "ChallengeRefused by " + e.by.ircNick() + (e.automatic ? " (automatic: \"" + e.reason + "\")" : "");
        else if constexpr (std::is_same_v<T, ChallengeSent>) return "ChallengeSent to " + e.to.ircNick();
        else if constexpr (std::is_same_v<T, OffersChanged>) return "OffersChanged";
        else if constexpr (std::is_same_v<T, Blink>) return "Blink " + std::to_string(e.code);
        else if constexpr (std::is_same_v<T, SameComputerChallenge>) return "SameComputerChallenge from " + e.from.ircNick();
        else if constexpr (std::is_same_v<T, GameStarted>)
          return "GameStarted seed " + std::to_string(e.seed) + " against " + e.opponent.ircNick() +
                 (e.ownBreaks ? " (own break)" : " (opponent breaks)");
        else if constexpr (std::is_same_v<T, OpponentBusy>) return "OpponentBusy";
        else if constexpr (std::is_same_v<T, VersionCheckRequested>) return "VersionCheckRequested";
        else if constexpr (std::is_same_v<T, SettingsReloadRequested>) return "SettingsReloadRequested";
        else if constexpr (std::is_same_v<T, CodeRequested>) return "CodeRequested";
        else if constexpr (std::is_same_v<T, CodeAnswered>) return "CodeAnswered";
        else if constexpr (std::is_same_v<T, NoSuchPlayer>) return "NoSuchPlayer " + e.nick + " \"" + e.text + "\"";
        else if constexpr (std::is_same_v<T, PrivateMessage>) return "PrivateMessage from " + e.from.ircNick();
        else if constexpr (std::is_same_v<T, PeerLine>)
          return "PeerLine " + e.keyword + e.payload + " from " + e.from.ircNick() + (e.toChannel ? " (channel)" : "");
        else static_assert(sizeof(T) == 0, "every effect is described");
      },
      effect);
}

// Nine digits at most keep the number below 2^31, as 999999999 is less than 2147483647. Refusing a
// leading zero gives each number a single spelling, so ids can be compared as text: "7" is an id,
// "07" is not.
bool isTournamentId(std::string_view id) {
  if (id.empty() || id.size() > 9 || id.front() == '0') return false;
  return std::all_of(id.begin(), id.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Reads the id out of a channel name: with the lobby "#lobby", "#lobby-12" gives "12", while
// "#lobby-" and "#lobby-x" give nothing. The lobby itself is no tournament channel either.
std::optional<std::string> tournamentIdOf(std::string_view lobbyChannel, std::string_view channel) {
  // The length test guarantees both a character at the place of the "-" and at least one after it,
  // so the indexing below stays in range.
  if (lobbyChannel.empty() || channel.size() <= lobbyChannel.size() + 1) return std::nullopt;
  if (!sameNick(channel.substr(0, lobbyChannel.size()), lobbyChannel) || channel[lobbyChannel.size()] != '-')
    return std::nullopt;
  const std::string_view id = channel.substr(lobbyChannel.size() + 1);
  if (!isTournamentId(id)) return std::nullopt;
  return std::string(id);
}

// The reverse of tournamentIdOf(); it does not check the id, so the caller has to pass a valid
// one.
std::string tournamentChannel(std::string_view lobbyChannel, std::string_view id) {
  return std::string(lobbyChannel) + "-" + std::string(id);
}

Session::Session(SessionSettings settings) : settings_(std::move(settings)) {}

// Compares the whole nick, with rating and playing mark, so settings_.own must follow each nick
// change the server confirms; onNick() sees to that.
bool Session::isOwn(std::string_view ircNick) const { return sameNick(ircNick, settings_.own.ircNick()); }

// A linear search that builds each member's server nick for the comparison. The index holds only
// until members_ is next changed.
std::optional<std::size_t> Session::indexOf(std::string_view ircNick) const {
  for (std::size_t i = 0; i < members_.size(); ++i)
    if (sameNick(members_[i].ircNick(), ircNick)) return i;
  return std::nullopt;
}

// The pointer leads into members_ and must not be kept across a call that may change the list;
// null means the nick is not listed.
const PlayerNick* Session::member(std::string_view ircNick) const {
  const auto index = indexOf(ircNick);
  return index ? &members_[*index] : nullptr;
}

// Forgets what was learned about the channels but leaves state_, open_ and quitting_ alone.
// Callers set those themselves, since leaving the lobby also comes through here while the
// connection goes on.
void Session::clear() {
  inChannel_ = false;
  askedHost_ = false;
  ownUserAndHost_.clear();
  members_.clear();
  batch_.clear();
  batchNicks_.clear();
  tournamentBatches_.clear();
  tournamentChannels_.clear();
}

// Ends the connection from this side: nothing more is read from it.
void Session::close(Output& out) {
  out.effects.push_back(effect::CloseConnection{});
  // This state makes handle() drop whatever the server still sends. open_ stays true, so
  // disconnected() can later report the end, as an expected one because of quitting_.
  state_ = State::Disconnected;
  quitting_ = true;
  clear();
}

// Begins a new connection from a blank state, whatever the last one left behind. The USER and NICK
// lines go out together or not at all, because the nick line is built and checked before either is
// added.
Output Session::connected(std::int64_t nowMs) {
  Output out;
  clear();
  quitting_ = false;
  state_ = State::Disconnected;
  // Set before the early returns, so that a connection that never registers still gets its
  // Disconnected effect.
  open_ = true;
  // Without a login there is no nick to register under.
  if (settings_.own.name.size() < MinNameLength) return out;
  auto nick = nickLine(settings_.own.ircNick());
  if (!nick) return out;
  out.lines.push_back(userLine(settings_.computerName));
  out.lines.push_back(std::move(*nick));
  state_ = State::Registering;
  welcomeDeadline_ = nowMs + settings_.welcomeTimeoutMs;
  return out;
}

// Reports the end once per connection: open_ is cleared here, so a second call returns nothing.
// quitting_ has to be read into the effect before it is reset, as it tells an expected end from a
// lost connection.
Output Session::disconnected() {
  Output out;
  if (!open_) return out;
  out.effects.push_back(effect::Disconnected{quitting_});
  open_ = false;
  quitting_ = false;
  state_ = State::Disconnected;
  clear();
  return out;
}

// Needs to be called regularly, as the welcome timeout is noticed only here. With a start at 1000
// and a timeout of 20000 the deadline is 21000, and a tick at exactly 21000 already closes.
// close() leaves the Registering state, so this happens once.
Output Session::tick(std::int64_t nowMs) {
  Output out;
  if (state_ == State::Registering && nowMs >= welcomeDeadline_) {
    out.effects.push_back(effect::ServerError{"no welcome from the server"});
    close(out);
  }
  return out;
}

// Sends at most one QUIT per connection, since quitting_ blocks a second call. Unlike close() it
// adds no CloseConnection effect.
Output Session::quit(QuitReason reason, std::string_view text) {
  Output out;
  if (!open_ || quitting_) return out;
  const QuitTexts& texts = settings_.quitTexts;
  // The caller's text is used for Close and Typed only; the other reasons replace it with the
  // configured one.
  std::string_view why = text;
  switch (reason) {
    case QuitReason::Disconnect: why = texts.disconnect; break;
    case QuitReason::Flood: why = texts.flood; break;
    case QuitReason::Inactivity: why = texts.inactivity; break;
    case QuitReason::NickCollision: why = texts.nickCollision; break;
    case QuitReason::Close:
    case QuitReason::Typed: break;
  }
  out.lines.push_back(quitLine(why));
  // Without a login name there is nobody to log off at the service.
  if (!settings_.own.name.empty()) out.effects.push_back(effect::ServiceLogOff{settings_.own.name});
  state_ = State::Disconnected;
  quitting_ = true;
  clear();
  return out;
}

// Only asks for the change. settings_.own keeps the old nick until the server's NICK line reaches
// onNick(), so isOwn() goes on matching what the server uses meanwhile.
Output Session::changeNick(const PlayerNick& nick) {
  Output out;
  if (state_ != State::Registered) return out;
  auto line = nickLine(nick.ircNick());
  if (!line) return out;
  out.lines.push_back(std::move(*line));
  return out;
}

// A line that does not parse is reported with the fault found, except after the end of the
// session, when it is dropped like the rest.
Output Session::handleLine(std::string_view line, std::int64_t nowMs) {
  LineFault fault = LineFault::None;
  const auto message = parseLine(line, &fault);
  if (!message) {
    Output out;
    if (state_ != State::Disconnected) ignore(out, line, describe(fault));
    return out;
  }
  return handle(*message, line, nowMs);
}

// Sorts a message in three steps: server replies, then PRIVMSG, then membership changes. Other
// commands are dropped without an Ignored effect. The time is not used.
Output Session::handle(const Message& message, std::string_view line, std::int64_t) {
  Output out;
  // After a quit, a kick or a refusal the rest of the connection is only its end.
  if (state_ == State::Disconnected) return out;

  const int numeric = message.numeric();
  if (numeric >= 0 || message.is("PING") || message.is("ERROR")) {
    // Numerics, PING and ERROR steer the session itself, so they count only when they come from
    // the server's side and not from a user.
    if (!fromServerSide(message)) {
      ignore(out, line, "server reply from a user");
      return out;
    }
    if (message.is("PING")) onPing(message, out);
    else if (message.is("ERROR")) out.effects.push_back(effect::ServerError{std::string(message.param(0))});
    else if (numeric == 1) {
      // A repeated welcome changes nothing: the join is sent on the first one, when the state is
      // still Registering.
      if (state_ == State::Registering) {
        state_ = State::Registered;
        out.effects.push_back(effect::Registered{});
        if (!inChannel_) sendJoin(out);
      }
    } else if (numeric == 353) {
      // ":server 353 own = #channel :names": the channel is the last middle parameter.
      if (message.params.size() < 3) return out;
      // Counted from the end, so the reply is read with or without the "=" field: of four
      // parameters it is index 2, of three it is index 1.
      const std::string_view channel = message.params[message.params.size() - 2];
      if (sameNick(channel, settings_.channel)) onNames(message, line, out);
      else if (const auto id = tournamentIdOf(settings_.channel, channel)) onTournamentNames(*id, message, line, out);
    } else if (numeric == 366) {
      // The first parameter of a numeric is the addressee, so the channel of an end-of-names reply
      // is the second one.
      if (sameNick(message.param(1), settings_.channel)) onEndOfNames(out);
      else if (const auto id = tournamentIdOf(settings_.channel, message.param(1))) onTournamentEndOfNames(*id, out);
    } else if (numeric == 433 || numeric == 432) {
      const std::string nick(message.param(1));
      if (numeric == 433) out.effects.push_back(effect::NickInUse{nick});
      else out.effects.push_back(effect::NickRefused{nick});
      // The state is not consulted, so a nick refused after a later changeNick() ends the session
      // just as one refused during registration does.
      close(out);
    } else if (numeric == 474) {
      // Only a ban from the lobby ends the session; one from another channel has no effect here.
      if (sameNick(message.param(1), settings_.channel)) {
        out.effects.push_back(effect::Banned{settings_.channel});
        close(out);
      }
    }
    return out;
  }

  if (message.is("PRIVMSG")) {
    onPrivmsg(message, line, out);
    return out;
  }
  const bool membership =
      message.is("JOIN") || message.is("PART") || message.is("QUIT") || message.is("KICK") || message.is("NICK");
  if (!membership) return out;
  // A kick may come from the server itself, without a user's nick, so it is let through and
  // onKick() finds a name for its origin.
  if (!fromUser(message) && !message.is("KICK")) {
    ignore(out, line, "membership change without a user's prefix");
    return out;
  }
  if (message.is("JOIN")) onJoin(message, line, out);
  else if (message.is("PART")) onPart(message, line, out);
  else if (message.is("QUIT")) onQuit(message, line, out);
  else if (message.is("KICK")) onKick(message, line, out);
  else onNick(message, line, out);
  return out;
}

// Only sends the request; inChannel_ is set once the server confirms with this client's JOIN or
// with a names reply.
void Session::sendJoin(Output& out) { push(out.lines, joinLine(settings_.channel)); }

// Called from both onJoin() and onNames(), whichever comes first; the check makes the second call
// harmless, so JoinedChannel is reported once per entry. Clearing askedHost_ has the host question
// asked anew after each entry.
void Session::enterChannel(Output& out) {
  if (inChannel_) return;
  inChannel_ = true;
  askedHost_ = false;
  members_.clear();
  out.effects.push_back(effect::JoinedChannel{settings_.channel});
}

// Answers first, in whatever state short of Disconnected. For a registered client the server's
// pings also serve as the retry timer for the join, since no other timer repeats it.
void Session::onPing(const Message& message, Output& out) {
  const std::string_view token = message.param(0);
  out.lines.push_back(pongLine(token));
  out.effects.push_back(effect::Pinged{std::string(token)});
  // Found outside the channel (kicked earlier, or the join got lost): back in.
  if (state_ == State::Registered && !inChannel_) sendJoin(out);
}

// A long member list arrives in several 353 replies, so the players are only collected here;
// members_ keeps its old content until onEndOfNames() replaces it in one go.
void Session::onNames(const Message& message, std::string_view line, Output& out) {
  // ":server 353 own = #channel :@a^1500fdsa b^1480_fdsa someone"
  if (message.params.size() < 3 || !sameNick(message.params[message.params.size() - 2], settings_.channel)) return;
  if (!inChannel_) enterChannel(out);
  // Asked once per entry, however many names replies follow. The message goes to this client's own
  // nick, and the server's relayed copy carries the user and host that onPrivmsg() reads.
  if (!askedHost_) {
    askedHost_ = true;
    push(out.lines, privmsgLine(settings_.own.ircNick(), std::string(HostQuestion) + "1"));
  }
  const std::string_view names = message.params.back();
  std::size_t pos = 0;
  bool full = false;
  while (pos < names.size()) {
    // For the last word find() returns npos, which min() turns into the end of the text. With "a
    // b" the words end at 1 and 3, and pos then becomes 4, which stops the loop.
    const std::size_t end = std::min(names.find(' ', pos), names.size());
    const std::string_view entry = names.substr(pos, end - pos);
    pos = end + 1;
    if (entry.empty()) continue;
    auto player = parseNamesEntry(entry);
    if (!player) continue;  // an ordinary IRC user, never listed
    // Players beyond the limit are dropped and those already collected stay; the overflow is
    // reported after the loop, once per reply.
    if (batch_.size() >= MaxMembers) {
      full = true;
      break;
    }
    // insert() tells whether the key is new, so a nick named twice is listed once. The key is
    // built before the player is moved away.
    if (batchNicks_.insert(nickKey(player->ircNick())).second) batch_.push_back(std::move(*player));
  }
  if (full) ignore(out, line, "more players than a lobby holds");
}

// Turns the collected batch into the member list. An end-of-names reply received outside the
// channel is passed over, so it cannot fill the list.
void Session::onEndOfNames(Output& out) {
  if (!inChannel_) return;
  // Taking the batch into a local keeps the loop below valid although quit() clears the session's
  // own containers, and it leaves the batch empty for the next list.
  std::vector<PlayerNick> players = std::move(batch_);
  batch_.clear();
  batchNicks_.clear();

  const PlayerNick& own = settings_.own;
  bool ownListed = false;
  for (const PlayerNick& player : players) {
    if (isOwn(player.ircNick())) {
      ownListed = true;
    } else if (sameNick(player.name, own.name)) {
      // The same name under a different nick means the player is logged in twice: own
      // "player^1500fdsa" against a listed "player^1480_fdsa", for example. The collision is
      // reported first, then the lines and effects of quit() are appended, and no NamesComplete
      // follows.
      out.effects.push_back(effect::NickCollision{player});
      Output quitting = quit(QuitReason::NickCollision);
      out.lines.insert(out.lines.end(), quitting.lines.begin(), quitting.lines.end());
      out.effects.insert(out.effects.end(), quitting.effects.begin(), quitting.effects.end());
      return;
    }
  }
  // The member list includes this client even if the reply left it out, so a size of 1 below does
  // mean that it is alone.
  if (!ownListed) players.push_back(own);
  members_ = std::move(players);
  out.effects.push_back(effect::NamesComplete{members_});
  // Alone in the channel, this client is its operator on a server that makes
  // the first member one: the channel is made secret and the operator status
  // given up. (Our ngircd makes the lobby channels itself and refuses it.)
  if (members_.size() == 1) push(out.lines, modeLine(settings_.channel, "+s-o", own.ircNick()));
}

// Works like onNames() but keeps one batch per tournament id, so replies for several channels may
// arrive interleaved without mixing their players.
void Session::onTournamentNames(const std::string& id, const Message& message, std::string_view line, Output& out) {
  auto it = tournamentBatches_.find(id);
  if (it == tournamentBatches_.end()) {
    // The limit applies to new ids only; a batch already begun still takes further replies.
    if (tournamentBatches_.size() >= MaxTournamentBatches)
      return ignore(out, line, "names of more tournament channels than are followed");
    it = tournamentBatches_.emplace(id, TournamentBatch{}).first;
  }
  TournamentBatch& batch = it->second;
  const std::string_view names = message.params.back();
  std::size_t pos = 0;
  while (pos < names.size()) {
    const std::size_t end = std::min(names.find(' ', pos), names.size());
    const std::string_view entry = names.substr(pos, end - pos);
    pos = end + 1;
    if (entry.empty()) continue;
    auto player = parseNamesEntry(entry);
    if (!player) continue;
    if (batch.players.size() >= MaxMembers) return ignore(out, line, "more players than a lobby holds");
    if (batch.nicks.insert(nickKey(player->ircNick())).second) batch.players.push_back(std::move(*player));
  }
}

// Hands over the batch and erases it, which frees its place under the limit. An end without any
// names before it yields an empty TournamentNames. Unlike in the lobby, this client is not added
// when it is missing.
void Session::onTournamentEndOfNames(const std::string& id, Output& out) {
  const auto it = tournamentBatches_.find(id);
  std::vector<PlayerNick> players;
  if (it != tournamentBatches_.end()) {
    players = std::move(it->second.players);
    tournamentBatches_.erase(it);
  }
  // Alone in a tournament channel this client is its operator: made secret,
  // the operator status given up, as in the lobby.
  if (players.size() == 1 && isOwn(players.front().ircNick()))
    push(out.lines, modeLine(tournamentChannel(settings_.channel, id), "+s-o", settings_.own.ircNick()));
  // The move empties the list, so it has to come after the test for being alone.
  out.effects.push_back(effect::TournamentNames{id, std::move(players)});
}

// Called for JOIN and PART only, so whatever is not a JOIN is treated as a PART. Other players'
// moves are passed on as effects; only this client's own change tournamentChannels_.
void Session::onTournamentJoinOrPart(const std::string& id, const Message& message, std::string_view line,
                                     Output& out) {
  auto player = parseIrcNick(message.nick);
  if (!player) return ignore(out, line, "not a player's nick");
  const bool own = isOwn(message.nick);
  if (own && message.is("JOIN")) {
    // An id already in the set passes even at the limit, as inserting it again does not make the
    // set grow. Past the limit the join is reported as ignored and gives no TournamentJoin.
    if (tournamentChannels_.size() >= MaxTournamentBatches && !tournamentChannels_.contains(id))
      return ignore(out, line, "more tournament channels than are followed");
    tournamentChannels_.insert(id);
  } else if (own) {
    tournamentChannels_.erase(id);
  }
  if (message.is("JOIN")) out.effects.push_back(effect::TournamentJoin{id, std::move(*player), own});
  else out.effects.push_back(effect::TournamentPart{id, std::move(*player), own});
}

// This client's own JOIN only opens the channel; the members come with the names replies. After
// that each JOIN of another player adds one entry to members_.
void Session::onJoin(const Message& message, std::string_view line, Output& out) {
  if (!sameNick(message.param(0), settings_.channel)) {
    // Another channel is not the lobby; a tournament's goes to the tournament side.
    if (const auto id = tournamentIdOf(settings_.channel, message.param(0)))
      onTournamentJoinOrPart(*id, message, line, out);
    return;
  }
  if (isOwn(message.nick)) {
    enterChannel(out);
    return;
  }
  if (!inChannel_) {
    ignore(out, line, "join while this client is outside the channel");
    return;
  }
  auto player = parseIrcNick(message.nick);
  if (!player) {
    ignore(out, line, "not a player's nick");
    return;
  }
  if (indexOf(message.nick)) return;  // already listed
  // The list gets a copy first, because the effect then takes the player by move.
  members_.push_back(*player);
  out.effects.push_back(effect::PlayerJoined{std::move(*player)});
}

// An unlisted nick, such as an ordinary IRC user's, leaves without an effect.
void Session::onPart(const Message& message, std::string_view line, Output& out) {
  if (!sameNick(message.param(0), settings_.channel)) {
    if (const auto id = tournamentIdOf(settings_.channel, message.param(0)))
      onTournamentJoinOrPart(*id, message, line, out);
    return;
  }
  if (isOwn(message.nick)) {
    if (!inChannel_) return;
    // The session stays registered after its own PART, so the next PING makes onPing() ask for the
    // lobby again.
    clear();
    out.effects.push_back(effect::LeftChannel{settings_.channel});
    return;
  }
  const auto index = indexOf(message.nick);
  if (!index) return;
  // Copied before the erase, because the effect needs the player after its entry is gone.
  PlayerNick player = members_[*index];
  members_.erase(members_.begin() + static_cast<std::ptrdiff_t>(*index));
  out.effects.push_back(effect::PlayerLeft{std::move(player), effect::Leave::Part,
                                           message.params.size() >= 2 ? std::string(message.params[1]) : "", ""});
}

// A QUIT names no channel, so one line may concern the lobby and the tournaments alike and can
// give two effects. This client's own is skipped, as the end of its connection is reported by
// disconnected().
void Session::onQuit(const Message& message, std::string_view, Output& out) {
  if (isOwn(message.nick)) return;
  if (const auto index = indexOf(message.nick)) {
    PlayerNick player = members_[*index];
    members_.erase(members_.begin() + static_cast<std::ptrdiff_t>(*index));
    out.effects.push_back(
        effect::PlayerLeft{std::move(player), effect::Leave::Quit, std::string(message.param(0)), ""});
  }
  // No tournament member lists are kept here, so the quit of a player is reported without an id,
  // whether or not that player was in one of the channels; finding out is up to the receiver.
  if (tournamentChannels_.empty()) return;
  if (auto player = parseIrcNick(message.nick))
    out.effects.push_back(effect::TournamentQuit{std::move(*player), std::string(message.param(0))});
}

// Covers the lobby only; a kick from another channel is passed over. When this client is the one
// kicked, the whole connection is closed, not just the channel left.
void Session::onKick(const Message& message, std::string_view line, Output& out) {
  // "KICK #channel nick :reason"
  if (message.params.size() < 2) {
    ignore(out, line, "kick without a nick");
    return;
  }
  if (!sameNick(message.params[0], settings_.channel)) return;
  const std::string_view kicked = message.params[1];
  const std::string reason = message.params.size() >= 3 ? std::string(message.params[2]) : "";
  // A kick by the server has no user nick, so the source of the message stands in as its origin.
  const std::string by(message.nick.empty() ? message.source : message.nick);
  if (isOwn(kicked)) {
    // The effects go out in the order Kicked, ServiceLogOff, CloseConnection, so the reason is
    // known before the connection is ended.
    out.effects.push_back(effect::Kicked{by, reason});
    out.effects.push_back(effect::ServiceLogOff{settings_.own.name});
    close(out);
    return;
  }
  const auto index = indexOf(kicked);
  if (!index) return;
  PlayerNick player = members_[*index];
  members_.erase(members_.begin() + static_cast<std::ptrdiff_t>(*index));
  out.effects.push_back(effect::PlayerLeft{std::move(player), effect::Leave::Kick, reason, by});
}

// A nick change reaches the tournament side first and the lobby list second, so one line may give
// an effect for each. Whether old and new nicks are in a player's form decides if it counts as a
// rename or a departure.
void Session::onNick(const Message& message, std::string_view line, Output& out) {
  const std::string_view to = message.param(0);
  if (!isSendableWord(to)) {
    ignore(out, line, "nick change without a new nick");
    return;
  }
  auto newPlayer = parseIrcNick(to);
  // The tournament lists follow every player's nick, listed in the lobby or not.
  if (auto oldPlayer = tournamentChannels_.empty() ? std::nullopt : parseIrcNick(message.nick)) {
    // The new player is copied here, not moved, because the lobby part below still needs it.
    if (newPlayer) out.effects.push_back(effect::TournamentNick{std::move(*oldPlayer), *newPlayer});
    else if (!isOwn(message.nick)) out.effects.push_back(effect::TournamentQuit{std::move(*oldPlayer), ""});
  }
  if (isOwn(message.nick)) {
    if (!newPlayer) {
      ignore(out, line, "own nick changed to one that is not a player's");
      return;
    }
    // The old nick is saved before settings_.own is overwritten: the list still holds this client
    // under it, and the effect reports both.
    PlayerNick from = settings_.own;
    settings_.own = *newPlayer;
    if (const auto index = indexOf(from.ircNick())) members_[*index] = *newPlayer;
    out.effects.push_back(effect::OwnNickChanged{std::move(from), std::move(*newPlayer)});
    return;
  }
  const auto index = indexOf(message.nick);
  if (!index) return;  // not in the lobby, or not a player
  PlayerNick from = members_[*index];
  // A nick that no longer has a player's form takes its owner off the list, so to the lobby this
  // is a departure and not a rename.
  if (!newPlayer) {
    members_.erase(members_.begin() + static_cast<std::ptrdiff_t>(*index));
    out.effects.push_back(effect::PlayerLeft{std::move(from), effect::Leave::NickChange, "", ""});
    return;
  }
  // If the new nick is listed at another position, the old entry is removed so that the player
  // does not appear twice. A match at the same position means that sameNick() takes both nicks as
  // equal, and the entry is just overwritten.
  if (const auto clash = indexOf(to); clash && *clash != *index) {
    members_.erase(members_.begin() + static_cast<std::ptrdiff_t>(*index));  // already listed under the new nick
  } else {
    members_[*index] = *newPlayer;
  }
  out.effects.push_back(effect::NickChanged{std::move(from), std::move(*newPlayer)});
}

// Handles the answer to the host question from onNames() and nothing else; other private and
// channel messages pass without an effect.
void Session::onPrivmsg(const Message& message, std::string_view line, Output& out) {
  if (!hasKeyword(message, HostQuestion) || !isPrivmsgTo(message, settings_.own.ircNick())) return;
  // Only this client's own question, echoed by the server, tells its host.
  if (!isFrom(message, settings_.own.ircNick()) || message.userAndHost().empty()) {
    ignore(out, line, "host question not from this client");
    return;
  }
  // Kept until clear(), so it is learned again after each new entry into the lobby.
  ownUserAndHost_ = std::string(message.userAndHost());
  out.effects.push_back(effect::OwnHostLearned{ownUserAndHost_});
}

}  // namespace qv::irc
