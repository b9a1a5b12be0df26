/*
 * Turns received lines, clock ticks and the user's lobby actions into an Output, which holds lines
 * to send and effects for the owner to carry out. The session keeps the connection's protocol
 * state, and what it produces goes through fromSession, which passes it on, keeps the offer lists
 * in step and adds the chat notices. handleLine parses a received line and dispatch routes it by
 * its keyword to one of the on... methods. These share the two offer lists, the opponent and the
 * game flags with the methods behind the user's actions. connected has to be called before flood
 * credit refills, and gameEnded has to follow a game, as it releases the operator requests held
 * back meanwhile.
 */
#include "irc/lobby_client.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "irc/commands.h"
#include "text/cp1257.h"

namespace qv::irc {

namespace {

using text::Language;

constexpr std::string_view HostQuestion = "hostas?:";
// The size at which tick starts to clear old entries out of lastReply_. It is no hard limit, since
// entries still inside their reply interval stay.
constexpr std::size_t MaxRepliedSenders = 4096;

// Message numbers of the texts composed here.
enum Msg : int {
  MsgFromGame = 7,
  MsgNoSuchPlayer = 8,
  MsgOffersToPlay = 17,
  MsgRatingFilter = 19,
  MsgTakesBack = 20,
  MsgRefusesOffer = 21,
  MsgIgnoresOffers = 22,
  MsgJoined = 26,
  MsgLeft = 27,
  MsgBanned = 30,
  MsgNickTaken = 31,
  MsgKicked = 32,
  MsgConnectionLost = 41,
  MsgPractising = 42,
  MsgConnected = 73,
  MsgCollisionReason = 74,
  MsgNotConnected = 147,
  MsgFloodReason = 148,
  MsgFloodWarning = 149,
  MsgDisconnectReason = 152,
  MsgInactivityReason = 155,
  MsgOffering = 158,
  MsgRefusing = 159,
  MsgTakingBack = 160,
};

// Copies both texts, as the effect may outlive the views. It returns nothing, so a handler of type
// void can leave with "return ignore(...)".
void ignore(Output& out, std::string_view line, std::string_view why) {
  out.effects.push_back(effect::Ignored{std::string(line), std::string(why)});
}

// Adds behind what `out` already holds, so the order in which things happened is kept.
void append(Output& out, Output&& more) {
  for (std::string& line : more.lines) out.lines.push_back(std::move(line));
  for (Effect& e : more.effects) out.effects.push_back(std::move(e));
}

// A refused line is dropped without a word. Where state must not change unless the line exists, as
// in challenge and accept, the caller tests the optional itself.
void push(Output& out, std::optional<std::string> line) {
  if (line) out.lines.push_back(std::move(*line));
}

// The same player whatever the playing mark and rating: names are unique in
// the lobby (the nick collision check).
bool samePlayer(const PlayerNick& a, const PlayerNick& b) { return sameNick(a.name, b.name); }

// The offer lists compare the whole IRC nick, which is stricter than samePlayer. An entry
// therefore stops matching once its player takes another nick, and fromSession forgets the old one
// on NickChanged.
bool sameIrcNick(const PlayerNick& a, const PlayerNick& b) { return sameNick(a.ircNick(), b.ircNick()); }

// Works on a copy, so the caller's nick keeps its mark. Event texts use the form that is not
// playing, the opponent of a game the playing one.
PlayerNick withPlaying(PlayerNick nick, bool playing) {
  nick.playing = playing;
  return nick;
}

// Erasing the first match is enough: challenge and onChallenge both look with contains before they
// add, so a list holds a nick once. The result tells callers whether there was an offer at all.
bool removeFrom(std::vector<PlayerNick>& list, const PlayerNick& player) {
  const auto it =
      std::find_if(list.begin(), list.end(), [&](const PlayerNick& item) { return sameIrcNick(item, player); });
  if (it == list.end()) return false;
  list.erase(it);
  return true;
}

bool contains(const std::vector<PlayerNick>& list, const PlayerNick& player) {
  return std::any_of(list.begin(), list.end(), [&](const PlayerNick& item) { return sameIrcNick(item, player); });
}

// A seed as the acceptor writes it: 1 ... 1000 in plain decimal digits.
std::optional<int> parseSeed(std::string_view text) {
  // Four characters keep the value at 9999 or less, so the sum below cannot overflow. "0007" is
  // read as 7, while "01000" is refused for its length.
  if (text.empty() || text.size() > 4) return std::nullopt;
  int value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value < LobbyClient::MinSeed || value > LobbyClient::MaxSeed) return std::nullopt;
  return value;
}

std::string flag(bool on) { return on ? "1" : "0"; }

// The event texts, Windows-1257, per language.
struct EventTexts {
  std::string kind[6];
  std::string individual, team, persons, teams;
};

// Each set is built on its first use and lives until the program ends, so views into it stay
// valid. Any language other than English gets the Lithuanian texts.
const EventTexts& eventTexts(Language lang) {
  static const EventTexts lithuanian = [] {
    EventTexts t;
    // The index is the kind digit of the event. Slot 0 stays empty, since formatEvent returns
    // before it would look there. The texts are converted because chat text is one byte per
    // character; the English ones are plain ASCII and need no conversion.
    t.kind[1] = text::utf8ToCp1257("%s žaidžia su %s");
    t.kind[2] = text::utf8ToCp1257("%s laimėjo prieš %s");
    t.kind[3] = text::utf8ToCp1257("%s laimėjo turnyrą %s (id %s)");
    t.kind[4] = text::utf8ToCp1257("%s sukūrė %s %s turnyrą %s (id %s)");
    t.kind[5] = text::utf8ToCp1257("Vyksta registracija į %s %s turnyrą %s (id %s). Iki dabar užsiregistravo: %s %s %s");
    t.individual = text::utf8ToCp1257("žm. asmeninį");
    t.team = text::utf8ToCp1257("kom. komandinį");
    t.persons = text::utf8ToCp1257("žm.");
    t.teams = text::utf8ToCp1257("kom.");
    return t;
  }();
  static const EventTexts english = [] {
    EventTexts t;
    t.kind[1] = "%s plays with %s";
    t.kind[2] = "%s wins %s";
    t.kind[3] = "%s wins tournament %s (id %s)";
    t.kind[4] = "%s creates %s %s tournament %s (id %s)";
    t.kind[5] = "Registration to %s %s tournament %s (id %s) is open. Registered till now: %s %s %s";
    t.individual = "persons individual";
    t.team = "teams team";
    t.persons = "persons.";
    t.teams = "teams.";
    return t;
  }();
  return lang == Language::English ? english : lithuanian;
}

// The result has at least one field, an empty one for an empty payload. A closing bar adds an
// empty field: "1|ann|bob|" gives "1", "ann", "bob" and "". The fields are views, so the payload
// must outlive them.
std::vector<std::string_view> splitFields(std::string_view payload) {
  std::vector<std::string_view> fields;
  std::size_t pos = 0;
  while (true) {
    const std::size_t bar = payload.find('|', pos);
    if (bar == std::string_view::npos) {
      fields.push_back(payload.substr(pos));
      break;
    }
    fields.push_back(payload.substr(pos, bar - pos));
    pos = bar + 1;
  }
  return fields;
}

// The kind of an event payload: one digit 1 ... 5 before the first "|".
int eventKind(const std::vector<std::string_view>& fields) {
  if (fields.empty() || fields[0].size() != 1) return 0;
  const char c = fields[0][0];
  // 0 means no valid kind, and the callers rely on that to refuse the payload. "12|ann" also ends
  // as 0, by the length test above.
  return c >= '1' && c <= '5' ? c - '0' : 0;
}

// Returns as soon as the value reaches 2, so a long row of digits cannot overflow. "12" goes 1,
// then 12, and is a team tournament; an empty text, "0", "1" and "1x" count as individual.
bool individualTournament(std::string_view playersPerTeam) {
  int value = 0;
  for (const char c : playersPerTeam) {
    if (c < '0' || c > '9') return true;
    value = value * 10 + (c - '0');
    if (value >= 2) return false;
  }
  return true;
}

}  // namespace

// Counts how many rounds of square roots fit into `durationMs`. The clock is read once in ten
// rounds, so the run may go a little past the time. `maxRounds` ends it even if the clock stands
// still, and the volatile `sink` keeps the compiler from removing the work.
long benchmarkRounds(const std::function<std::int64_t()>& nowMs, std::int64_t durationMs, long maxRounds) {
  const std::int64_t start = nowMs();
  volatile double sink = 0;
  long rounds = 0;
  while (rounds < maxRounds) {
    double x = 13.131313;
    for (int i = 0; i < 3000; ++i) x = std::sqrt(x);
    sink = x;
    ++rounds;
    if (rounds % 10 == 0 && nowMs() - start >= durationMs) break;
  }
  (void)sink;
  return rounds;
}

// Writes the form splitFields reads: code 1 with "ann" and "bob" gives "1|ann|bob|". A bar inside
// a field would shift the fields after it and a line break would not survive sending, so either
// one refuses the whole event.
std::optional<std::string> buildEvent(int code, const std::vector<std::string>& fields) {
  if (code < 1 || code > 5) return std::nullopt;
  std::string payload(1, static_cast<char>('0' + code));
  payload += '|';
  for (const std::string& field : fields) {
    if (field.find_first_of("|\r\n") != std::string::npos) return std::nullopt;
    payload += field;
    payload += '|';
  }
  return payload;
}

std::string formatEvent(std::string_view payload, Language lang) {
  const std::vector<std::string_view> fields = splitFields(payload);
  const int kind = eventKind(fields);
  if (kind == 0) return {};
  // A field that is missing reads as empty, so a short payload still gives a sentence: "1|ann"
  // becomes "ann plays with " with nothing after it.
  auto field = [&](std::size_t i) { return i < fields.size() ? fields[i] : std::string_view(); };
  const EventTexts& texts = eventTexts(lang);
  const std::string_view form = texts.kind[kind];
  switch (kind) {
    case 1:
    case 2: return text::fillPlaceholders(form, {field(1), field(2)});
    case 3: return text::fillPlaceholders(form, {field(1), field(2), field(3)});
    case 4: {
      // Field 3, the players per team, is not printed but chooses the wording. "4|ann|8|1|Cup|12|"
      // gives "ann creates 8 persons individual tournament Cup (id 12)".
      const bool single = individualTournament(field(3));
      const std::string_view kindWord = single ? texts.individual : texts.team;
      return text::fillPlaceholders(form, {field(1), field(2), kindWord, field(4), field(5)});
    }
    default: {
      // Here the players per team stand in field 2 and choose two words. "5|8|2|Cup|12|3|ann|"
      // gives "Registration to 8 teams team tournament Cup (id 12) is open. Registered till now: 3
      // teams. ann".
      const bool single = individualTournament(field(2));
      return text::fillPlaceholders(form, {field(1), single ? texts.individual : texts.team, field(3), field(4),
                                           field(5), single ? texts.persons : texts.teams, field(6)});
    }
  }
}

LobbyClient::LobbyClient(SessionSettings settings, LobbyOptions options) : session_(std::move(settings)) {
  // Goes through setOptions so that the cut of the refusal reason and the session's quit texts
  // hold from the start.
  setOptions(std::move(options));
}

void LobbyClient::setOptions(LobbyOptions options) {
  options_ = std::move(options);
  if (options_.refuseReason.size() > LobbyOptions::MaxReasonLength)
    options_.refuseReason.resize(LobbyOptions::MaxReasonLength);
  // The session keeps finished texts, not message numbers, so they are handed over again with each
  // change of options; otherwise a new language would not reach the quit reasons.
  session_.setQuitTexts(QuitTexts{msg(MsgDisconnectReason), msg(MsgFloodReason), msg(MsgInactivityReason),
                                  msg(MsgCollisionReason)});
}

std::string LobbyClient::msg(int index, std::initializer_list<std::string_view> args) const {
  return text::messageIn(options_.language, index, args);
}

// `peer` tells which private chat a line belongs to, and the calls for the lobby and the game
// leave it empty.
void LobbyClient::chat(Output& out, ChatTarget target, ChatColour colour, std::string text, std::string peer) const {
  out.effects.push_back(effect::ChatLine{target, std::move(peer), colour, std::move(text)});
}

// Empties the lists without an OffersChanged, so a caller that has to report the change calls
// clearOffers first. tableShown_ and the deferred operator requests stay as they are: the one
// follows setTableShown, the others wait for gameEnded.
void LobbyClient::reset() {
  offersToMe_.clear();
  myOffers_.clear();
  opponent_.reset();
  gameRunning_ = false;
  lastReply_.clear();
}

// ---- the connection ---------------------------------------------------------

Output LobbyClient::connected(std::int64_t nowMs) {
  Output out;
  // Offers, opponent and reply times of an earlier connection must not reach into the new one.
  reset();
  connected_ = true;
  floodCredit_ = MaxFloodCredit;
  // Counting starts now, so the time spent offline earns no credit.
  lastRefillMs_ = nowMs;
  fromSession(session_.connected(nowMs), out);
  // The session decides whether the registration begins, so its state is asked after the call and
  // the notice is left out if it did not.
  if (session_.state() == Session::State::Registering)
    chat(out, ChatTarget::Lobby, ChatColour::Red, msg(MsgConnected));
  return out;
}

Output LobbyClient::disconnected() {
  Output out;
  fromSession(session_.disconnected(), out);
  // From here refill does nothing until connected sets the flag again.
  connected_ = false;
  return out;
}

Output LobbyClient::tick(std::int64_t nowMs) {
  Output out;
  fromSession(session_.tick(nowMs), out);
  refill(nowMs);
  if (lastReply_.size() > MaxRepliedSenders) {
    // Only entries that mayReply would let pass anyway are removed, so the clearing never changes
    // an answer; it just bounds the memory.
    std::erase_if(lastReply_, [&](const auto& entry) { return nowMs - entry.second >= ReplyIntervalMs; });
  }
  return out;
}

void LobbyClient::refill(std::int64_t nowMs) {
  if (!connected_) return;
  // With full credit, or after the clock went back, counting starts again from now. Without this,
  // time spent at full credit would be saved up and paid out after the next typed line.
  if (nowMs < lastRefillMs_ || floodCredit_ >= MaxFloodCredit) {
    lastRefillMs_ = nowMs;
    return;
  }
  const std::int64_t seconds = (nowMs - lastRefillMs_) / FloodRefillMs;
  if (seconds <= 0) return;
  // The minimum is taken in 64 bits, so a very long pause is capped before the value is narrowed
  // to int.
  floodCredit_ = static_cast<int>(std::min<std::int64_t>(MaxFloodCredit, floodCredit_ + seconds));
  // Moves on by whole intervals and not to `nowMs`, so the rest is not lost: after two and a half
  // intervals the credit grows by 2 and the half counts towards the next step.
  lastRefillMs_ += seconds * FloodRefillMs;
}

Output LobbyClient::quit(QuitReason reason, std::string_view text) {
  Output out;
  fromSession(session_.quit(reason, text), out);
  // Without a line the session has sent no quit, and the offers stay as they are.
  if (!out.lines.empty()) {
    // fromSession may have emptied the lists already on a CloseConnection; the test keeps
    // OffersChanged from being sent a second time.
    if (!offersToMe_.empty() || !myOffers_.empty()) out.effects.push_back(effect::OffersChanged{});
    offersToMe_.clear();
    myOffers_.clear();
  }
  return out;
}

Output LobbyClient::changeNick(const PlayerNick& nick) {
  Output out;
  fromSession(session_.changeNick(nick), out);
  return out;
}

// The session's effects pass through; the lobby keeps its lists in step and
// composes the notices.
void LobbyClient::fromSession(Output&& sessionOut, Output& out) {
  for (std::string& line : sessionOut.lines) out.lines.push_back(std::move(line));
  for (Effect& item : sessionOut.effects) {
    // A local copy is kept because chat and forget below add to out.effects, which may move its
    // elements; a pointer into that vector would then dangle.
    Effect e = std::move(item);
    // The session's effect goes out ahead of the notices made from it.
    out.effects.push_back(e);
    if (const auto* joined = std::get_if<effect::PlayerJoined>(&e)) {
      if (options_.joinLeaveNotices)
        chat(out, ChatTarget::Lobby, ChatColour::Teal, "* " + joined->player.text() + msg(MsgJoined));
    } else if (const auto* left = std::get_if<effect::PlayerLeft>(&e)) {
      // The offers go however the player left and whatever the notice options say. A kick is
      // announced even with joinLeaveNotices off, and a way of leaving other than quit or kick
      // gives no chat line.
      forget(left->player, out);
      if (left->how == effect::Leave::Quit && options_.joinLeaveNotices)
        chat(out, ChatTarget::Lobby, ChatColour::Teal, "* " + left->player.text() + msg(MsgLeft) + left->reason + ")");
      else if (left->how == effect::Leave::Kick)
        chat(out, ChatTarget::Lobby, ChatColour::Red, "* " + left->player.text() + msg(MsgKicked) + left->reason + ")");
    } else if (const auto* changed = std::get_if<effect::NickChanged>(&e)) {
      // The lists know the player by the old nick, under which no answer can come any more. The
      // offer is dropped, not carried over to the new nick.
      forget(changed->from, out);
    } else if (const auto* kicked = std::get_if<effect::Kicked>(&e)) {
      chat(out, ChatTarget::Lobby, ChatColour::Red,
           "* " + session_.ownNick().text() + msg(MsgKicked) + kicked->reason + ")");
    } else if (std::holds_alternative<effect::NickInUse>(e) || std::holds_alternative<effect::NickCollision>(e)) {
      chat(out, ChatTarget::Lobby, ChatColour::Red, msg(MsgNickTaken));
    } else if (std::holds_alternative<effect::Banned>(e)) {
      chat(out, ChatTarget::Lobby, ChatColour::Red, msg(MsgBanned));
    } else if (std::holds_alternative<effect::CloseConnection>(e)) {
      clearOffers(out);
    } else if (std::holds_alternative<effect::Disconnected>(e)) {
      chat(out, ChatTarget::Lobby, ChatColour::Red, msg(MsgConnectionLost));
      // Has to come before reset, which empties the lists without a word: clearOffers would then
      // find nothing and the owner would go on showing old offers.
      clearOffers(out);
      reset();
    }
  }
}

void LobbyClient::forget(const PlayerNick& player, Output& out) {
  // Both removals run before the results are combined, since "||" on the calls would skip the
  // second. A player can be in both lists, because onChallenge does not look at myOffers_ when two
  // challenges cross.
  const bool fromMe = removeFrom(offersToMe_, player);
  const bool fromMine = removeFrom(myOffers_, player);
  if (fromMe || fromMine) out.effects.push_back(effect::OffersChanged{});
}

void LobbyClient::clearOffers(Output& out) {
  if (offersToMe_.empty() && myOffers_.empty()) return;
  offersToMe_.clear();
  myOffers_.clear();
  out.effects.push_back(effect::OffersChanged{});
}

// ---- received lines ---------------------------------------------------------

Output LobbyClient::handleLine(std::string_view line, std::int64_t nowMs) {
  Output out;
  LineFault fault = LineFault::None;
  const auto message = parseLine(line, &fault);
  if (!message) {
    // After the end of a session even a broken line is dropped silently, as dispatch does with a
    // well-formed one.
    if (session_.state() != Session::State::Disconnected) ignore(out, line, describe(fault));
    return out;
  }
  dispatch(*message, line, nowMs, out);
  return out;
}

// The order of the tests matters. Lines other than PRIVMSG go to the session, then the target is
// checked, then the operator keywords, and after that the sender has to be a player. Operator
// lines come before that last test because a server or an operator need not have a player's nick.
void LobbyClient::dispatch(const Message& message, std::string_view line, std::int64_t nowMs, Output& out) {
  // After a quit, a kick or a refusal the rest of the connection is only its end.
  if (session_.state() == Session::State::Disconnected) return;

  if (message.is("NOTICE")) {
    // The server's notices say nothing the lobby acts on; a user's carry no keyword.
    if (!fromServerSide(message)) ignore(out, line, "notice from a user");
    return;
  }
  if (!message.is("PRIVMSG")) {
    // "No such nick": a player this client wrote to is gone.
    if (message.numeric() == 401 && fromServerSide(message)) {
      // In this reply parameter 0 is the client's own nick and parameter 1 the one that was not
      // found.
      const std::string nick(message.param(1));
      out.effects.push_back(effect::NoSuchPlayer{nick, msg(MsgNoSuchPlayer)});
    }
    // Kept apart from `out`, because markOperatorKick has to set its mark before fromSession
    // passes the effects on.
    Output sessionOut = session_.handle(message, line, nowMs);
    // Only an operator's kick decides a game (the match flow reads this).
    if (message.is("KICK") && isOperator(message)) markOperatorKick(sessionOut);
    fromSession(std::move(sessionOut), out);
    return;
  }

  const std::string_view keyword = keywordOf(message);
  const PlayerNick& own = session_.ownNick();
  const bool toOwn = isPrivmsgTo(message, own.ircNick());
  const bool toChannel = isPrivmsgTo(message, session_.channel());
  if (keyword.empty()) {
    ignore(out, line, "no keyword at the start of the text");
    return;
  }
  // A tournament channel is known by the command's target field alone.
  const std::optional<std::string> tournament =
      toOwn || toChannel ? std::nullopt : tournamentIdOf(session_.channel(), message.param(0));
  if (tournament) {
    // Has to come before the next test, which would refuse the line: a tournament channel is
    // neither this client's nick nor the lobby channel.
    onTournamentLine(*tournament, keyword, message, line, nowMs, out);
    return;
  }
  if (!toOwn && !toChannel) {
    ignore(out, line, "sent neither to this client nor to the lobby channel");
    return;
  }
  if (keyword == HostQuestion) {
    // The question is handed over before the sender is looked at here, so it need not come from a
    // player's nick.
    if (toOwn) fromSession(session_.handle(message, line, nowMs), out);
    else ignore(out, line, "host question to the channel");
    return;
  }
  if (keyword == "admintekst:" || keyword == "versija?:" || keyword == "nustatymai?:") {
    onOperator(keyword, message, line, out);
    return;
  }

  // What this client says is shown at the moment it is sent, so a line coming back would appear
  // twice.
  if (sameNick(message.nick, own.ircNick())) {
    ignore(out, line, "this client's own line");
    return;
  }
  const std::optional<PlayerNick> from = fromServerSide(message) ? std::nullopt : parseIrcNick(message.nick);
  if (!from) {
    ignore(out, line, "sender is not a player");
    return;
  }
  const std::string_view payload = keywordArgument(message);

  // The kinds of the channel.
  if (keyword == "kantekst:") {
    // Also the private answer to a version query.
    if (options_.ignoring && isIgnored(*from)) return ignore(out, line, "sender is on the ignore list");
    chat(out, ChatTarget::Lobby, ChatColour::Black, "<" + from->name + "> " + std::string(payload));
    return;
  }
  if (keyword == "ivykis:") {
    if (!toChannel) return ignore(out, line, "game event not sent to the lobby channel");
    onEvent(*from, payload, line, out);
    return;
  }
  if (keyword == "komanda:") {
    onCommand(*from, payload, toChannel, line, nowMs, out);
    return;
  }
  if (keyword == "kanteksttrn:" || keyword == "atnaujtrn:")
    return ignore(out, line, "tournament channel keyword outside a tournament channel");
  if (keyword == "trnivyk:") {
    if (!toChannel) return ignore(out, line, "tournament event not sent to the lobby channel");
    onTournamentEvent(*from, payload, line, out);
    return;
  }
  if (keyword == "trnzaidimas:") {
    if (!toOwn) return ignore(out, line, "tournament game sent to the channel");
    onTournamentGame(*from, payload, line, out);
    return;
  }

  static constexpr std::string_view PrivateKinds[] = {"tekstas:",  "kantekstpriv:",   "pasiulymas:", "atsiimti:",
                                                      "atmesti:",  "nenoriuissukiu:", "sutikimas:",  "asjauzaidziu:"};
  const bool privateKind =
      std::find(std::begin(PrivateKinds), std::end(PrivateKinds), keyword) != std::end(PrivateKinds);
  if (!privateKind) {
    // A keyword with no meaning here is no fault. It is passed on whole, and `toChannel` lets the
    // receiver tell a public line from a private one.
    out.effects.push_back(effect::PeerLine{*from, std::string(keyword), std::string(payload), toChannel});
    return;
  }
  if (!toOwn) return ignore(out, line, "private keyword sent to the channel");

  if (keyword == "tekstas:") {
    // Compared by name alone, since the opponent's nick changes with the playing mark while the
    // game goes on.
    if (!opponent_ || !samePlayer(*from, *opponent_)) return ignore(out, line, "game chat not from the opponent");
    if (options_.ignoring && isIgnored(*from)) return ignore(out, line, "sender is on the ignore list");
    // This comes in addition to the chat line below, and it is sent whether or not the table is
    // shown.
    if (!session_.tournamentChannels().empty())
      out.effects.push_back(effect::TournamentGameChat{*from, std::string(payload)});
    if (tableShown_) {
      chat(out, ChatTarget::Game, ChatColour::Black, "<" + from->name + "> " + std::string(payload));
      // This is the text answerCodeRequest puts at the start of its reply. The answer to
      // requestCode thus arrives as ordinary game chat and is reported as CodeAnswered as well.
      if (payload.find("teis. kodas:") != std::string_view::npos) out.effects.push_back(effect::CodeAnswered{});
    } else {
      chat(out, ChatTarget::Lobby, ChatColour::Maroon, msg(MsgFromGame) + from->name + "> " + std::string(payload));
    }
  } else if (keyword == "kantekstpriv:") {
    if (options_.ignoring && isIgnored(*from)) return ignore(out, line, "sender is on the ignore list");
    // Sent before the chat line, so an owner that works through the effects in order knows of the
    // conversation before its first line comes.
    out.effects.push_back(effect::PrivateMessage{*from});
    chat(out, ChatTarget::Private, ChatColour::Black, "<" + from->name + "> " + std::string(payload), from->text());
  } else if (keyword == "pasiulymas:") {
    onChallenge(*from, message, line, nowMs, out);
  } else if (keyword == "atsiimti:") {
    onWithdrawn(*from, line, out);
  } else if (keyword == "atmesti:") {
    onRefused(*from, {}, false, line, out);
  } else if (keyword == "nenoriuissukiu:") {
    onRefused(*from, payload, true, line, out);
  } else if (keyword == "sutikimas:") {
    onAccepted(*from, payload, line, nowMs, out);
  } else {
    onBusy(*from, line, out);
  }
}

// Compares the bare name, so another rating or playing mark does not get a player off the list.
// Whether the list is in force is not asked here; callers test options_.ignoring themselves.
bool LobbyClient::isIgnored(const PlayerNick& player) const {
  return std::any_of(options_.ignored.begin(), options_.ignored.end(),
                     [&](const std::string& name) { return sameNick(name, player.name); });
}

// A line from the server's side counts as an operator's. A user is compared by the whole IRC nick,
// not by the player name as in isIgnored.
bool LobbyClient::isOperator(const Message& message) const {
  if (fromServerSide(message)) return true;
  return std::any_of(options_.operators.begin(), options_.operators.end(),
                     [&](const std::string& nick) { return sameNick(nick, message.nick); });
}

// Changes the effects in place and touches kicks alone, of others and of this client; a player who
// quits in the same output keeps the default.
void LobbyClient::markOperatorKick(Output& sessionOut) {
  for (Effect& e : sessionOut.effects) {
    if (auto* left = std::get_if<effect::PlayerLeft>(&e); left && left->how == effect::Leave::Kick)
      left->byOperator = true;
    else if (auto* kicked = std::get_if<effect::Kicked>(&e)) kicked->byOperator = true;
  }
}

// Answering true also records the time, so it is to be called last, when the reply is really about
// to go out. Version reports, checksum answers, refusals and busy answers share one allowance for
// each player, keyed by name so that a new rating or playing mark earns no extra reply.
bool LobbyClient::mayReply(const PlayerNick& to, std::int64_t nowMs) {
  const std::string key = nickKey(to.name);
  const auto it = lastReply_.find(key);
  // If the clock went back, the recorded time lies in the future. The last condition then allows
  // the reply; without it the sender could stay unanswered until the clock caught up.
  if (it != lastReply_.end() && nowMs - it->second < ReplyIntervalMs && nowMs >= it->second) return false;
  lastReply_[key] = nowMs;
  return true;
}

void LobbyClient::onChallenge(const PlayerNick& from, const Message& message, std::string_view line,
                              std::int64_t nowMs, Output& out) {
  // The whole IRC nick has to be in the member list, because the offer is kept, compared and
  // answered under it.
  if (!session_.member(from.ircNick())) return ignore(out, line, "challenge from a player outside the lobby");
  if (contains(offersToMe_, from)) return;  // asked again: still one item

  // Refusals: not accepting at all, an ignored player, a rating outside the
  // window; a player of this client's tournament passes them all, since its
  // games must be played.
  std::vector<std::string> reasons;
  const bool tournamentPass = isTournamentPlayer(from);
  if (!tournamentPass && (options_.refuseAll || (options_.ignoring && isIgnored(from))))
    reasons.push_back(options_.refuseReason);
  // With refuseAll the first reason already stands, so the rating is not looked at. An ignored
  // player outside the window collects both reasons.
  if (!tournamentPass && options_.ratingFilter && !options_.refuseAll &&
      (from.rating < options_.ratingFrom || from.rating > options_.ratingTo)) {
    reasons.push_back(msg(MsgRatingFilter, {std::to_string(options_.ratingFrom), std::to_string(options_.ratingTo)}));
  }
  if (!reasons.empty()) {
    // Asked once for the whole refusal, so two reasons go out as two lines on one allowance.
    if (!mayReply(from, nowMs)) return ignore(out, line, "automatic reply already sent to this sender this minute");
    for (const std::string& reason : reasons) push(out, privmsgLine(from.ircNick(), "nenoriuissukiu:" + reason));
    return;
  }

  // Nobody plays against himself: a challenge from this very computer is dropped.
  const std::string& ownHost = session_.ownUserAndHost();
  // The own user and host may not be known yet and are then empty; the comparison is skipped until
  // they are.
  if (!ownHost.empty() && sameNick(message.userAndHost(), ownHost)) {
    out.effects.push_back(effect::SameComputerChallenge{from});
    return;
  }

  // The list changes before the effects are added, so it already holds the challenge when the
  // owner reacts to OffersChanged.
  offersToMe_.push_back(from);
  if (options_.offerNotices) chat(out, ChatTarget::Lobby, ChatColour::Green, "* " + from.text() + msg(MsgOffersToPlay));
  out.effects.push_back(effect::ChallengeReceived{from});
  out.effects.push_back(effect::Blink{498});
  out.effects.push_back(effect::OffersChanged{});
}

void LobbyClient::onWithdrawn(const PlayerNick& from, std::string_view line, Output& out) {
  // The removal is also the test: a take-back without a standing challenge changes nothing and
  // gives no notice.
  if (!removeFrom(offersToMe_, from)) return ignore(out, line, "take-back of no challenge");
  if (options_.offerNotices) chat(out, ChatTarget::Lobby, ChatColour::Green, "* " + from.text() + msg(MsgTakesBack));
  out.effects.push_back(effect::ChallengeWithdrawn{from});
  out.effects.push_back(effect::OffersChanged{});
}

void LobbyClient::onRefused(const PlayerNick& from, std::string_view reason, bool automatic, std::string_view line,
                            Output& out) {
  // The first refusal takes the offer away. When the other side sends two automatic reasons, the
  // second finds no offer and ends as ignored.
  if (!removeFrom(myOffers_, from)) return ignore(out, line, "refusal of no challenge");
  // An automatic refusal is shown even with offerNotices off, as its line carries the reason. A
  // refusal by hand has no reason, and its notice follows the option.
  if (automatic) {
    chat(out, ChatTarget::Lobby, ChatColour::Red,
         "* " + from.text() + msg(MsgIgnoresOffers) + std::string(reason) + ")");
  } else {
    if (options_.offerNotices)
      chat(out, ChatTarget::Lobby, ChatColour::Red, "* " + from.text() + msg(MsgRefusesOffer));
    out.effects.push_back(effect::Blink{499});
  }
  out.effects.push_back(effect::ChallengeRefused{from, automatic ? std::string(reason) : std::string(), automatic});
  out.effects.push_back(effect::OffersChanged{});
}

void LobbyClient::answerBusy(const PlayerNick& to, std::int64_t nowMs, Output& out) {
  if (!mayReply(to, nowMs)) return;
  // accept sends its acceptance first and takes the playing nick right after, so the sender of the
  // line is reachable under the playing nick by now, not under the one the line came from.
  push(out, privmsgLine(withPlaying(to, true).ircNick(), "asjauzaidziu:1"));
}

void LobbyClient::onAccepted(const PlayerNick& from, std::string_view payload, std::string_view line,
                             std::int64_t nowMs, Output& out) {
  // Whatever is wrong with it, the acceptor has started its side of a game:
  // the busy answer ends it there.
  if (gameRunning_) {
    answerBusy(from, nowMs, out);
    return ignore(out, line, "acceptance while already in a game");
  }
  // The acceptance comes under the nick that was challenged, so the list's strict comparison finds
  // it.
  if (!contains(myOffers_, from)) {
    answerBusy(from, nowMs, out);
    return ignore(out, line, "acceptance of no challenge");
  }
  const std::optional<int> seed = parseSeed(payload);
  if (!seed) {
    // The acceptor has used up the offer even though no game comes of it, so it must not stay open
    // here.
    removeFrom(myOffers_, from);
    out.effects.push_back(effect::OffersChanged{});
    answerBusy(from, nowMs, out);
    return ignore(out, line, "acceptance with a seed outside 1 ... 1000");
  }
  // The event must name this client without the playing mark, so that form is set aside before the
  // nick changes.
  const PlayerNick own = withPlaying(session_.ownNick(), false);
  fromSession(session_.changeNick(withPlaying(own, true)), out);
  // The challenger alone announces the game; accept sends no event, so the channel hears of it
  // once. Both names are written without the playing mark, which is the form onEvent compares with
  // the sender.
  push(out, privmsgLine(session_.channel(),
                        "ivykis:1|" + own.text() + "|" + withPlaying(from, false).text() + "|"));
  // The two sides get the same seed and opposite values of the last flag: true here for the
  // challenger, false in accept.
  startGame(from, *seed, true, out);
}

void LobbyClient::startGame(const PlayerNick& opponent, int seed, bool ownBreaks, Output& out) {
  // The playing mark is set because game chat and checksum lines are addressed to this nick, and
  // the opponent carries the mark during the game.
  opponent_ = withPlaying(opponent, true);
  gameRunning_ = true;
  tableShown_ = true;
  // Offers to and from everybody else end with the start of a game. No line is sent to those
  // players from here.
  clearOffers(out);
  out.effects.push_back(effect::GameStarted{seed, *opponent_, ownBreaks});
}

void LobbyClient::onBusy(const PlayerNick& from, std::string_view line, Output& out) {
  if (!gameRunning_ || !opponent_ || !samePlayer(from, *opponent_))
    return ignore(out, line, "busy answer not from the opponent");
  // The opponent is gone at once, so its later game chat is refused. The shown table and this
  // client's own playing nick are not touched here; OpponentBusy leaves them to the owner.
  opponent_.reset();
  gameRunning_ = false;
  out.effects.push_back(effect::OpponentBusy{});
}

void LobbyClient::onEvent(const PlayerNick& from, std::string_view payload, std::string_view line, Output& out) {
  const std::vector<std::string_view> fields = splitFields(payload);
  const int kind = eventKind(fields);
  if (kind == 0) return ignore(out, line, "not a game event");
  // Kinds 1, 2 and 4 are told by the player they start with.
  if (kind == 1 || kind == 2 || kind == 4) {
    // The sender may already have its playing nick when the event goes out, so the mark is taken
    // off before the comparison. Kinds 3 and 5 pass without this test.
    if (fields.size() < 2 || !sameNick(fields[1], withPlaying(from, false).text()))
      return ignore(out, line, "game event not about its sender");
  }
  // This client knows its own games.
  if (kind == 1 || kind == 2) {
    const std::string& ownName = session_.ownNick().name;
    // Looks at both players of the game, as either of them may be this client. The line is dropped
    // without an Ignored effect, since nothing is wrong with it; the bound on `i` covers an event
    // with one name only.
    for (std::size_t i = 1; i <= 2 && i < fields.size(); ++i)
      if (sameNick(baseNameOf(fields[i]), ownName)) return;
  }
  // Comes before the option below, so a tournament still learns of game events when their lobby
  // notices are switched off.
  if (!session_.tournamentChannels().empty())
    out.effects.push_back(effect::TournamentGameEvent{from, formatEvent(payload, options_.language)});
  if (!options_.eventNotices) return;
  chat(out, ChatTarget::Lobby, ChatColour::Teal, "* " + formatEvent(payload, options_.language));
}

void LobbyClient::onTournamentLine(const std::string& id, std::string_view keyword, const Message& message,
                                   std::string_view line, std::int64_t nowMs, Output& out) {
  // dispatch comes here before its own checks of the sender, so the two tests are made again. The
  // ignore list is not consulted for tournament lines.
  if (sameNick(message.nick, session_.ownNick().ircNick())) return ignore(out, line, "this client's own line");
  const std::optional<PlayerNick> from = fromServerSide(message) ? std::nullopt : parseIrcNick(message.nick);
  if (!from) return ignore(out, line, "sender is not a player");
  const std::string_view payload = keywordArgument(message);
  if (keyword == "kanteksttrn:") {
    out.effects.push_back(effect::TournamentChat{id, *from, std::string(payload)});
  } else if (keyword == "atnaujtrn:") {
    out.effects.push_back(effect::TournamentChanged{id, *from, std::string(payload)});
  } else if (keyword == "komanda:") {
    // Passing true for `toChannel` makes onCommand refuse a checksum question from here and still
    // answer a version question.
    onCommand(*from, payload, true, line, nowMs, out);
  } else {
    ignore(out, line, "keyword not used on a tournament channel");
  }
}

namespace {

// Whether `name` stands as a whole name in a winner text ("ann", or
// "team (ann, bob)").
bool namesInWinnerText(std::string_view text, std::string_view name) {
  std::size_t pos = 0;
  while (pos <= text.size()) {
    // Without a separator the search gives npos, which the minimum turns into the end of the text.
    // "red (ann, bob)" yields "red", "ann" and "bob"; the empty pieces, as between the blank and
    // the bracket, fail the `end > pos` test, and `pos` finally passes the size and ends the loop.
    const std::size_t end = std::min(text.find_first_of(" (),", pos), text.size());
    if (end > pos && sameNick(text.substr(pos, end - pos), name)) return true;
    pos = end + 1;
  }
  return false;
}

}  // namespace

void LobbyClient::onTournamentEvent(const PlayerNick& from, std::string_view payload, std::string_view line,
                                    Output& out) {
  const std::vector<std::string_view> fields = splitFields(payload);
  const int kind = eventKind(fields);
  if (kind == 0) return ignore(out, line, "not a tournament event");
  // A payload of one field has no name to compare, so an empty one stands in for it. The kinds
  // differ in what they put here: 1 and 2 the nick's text, 4 the bare name, 3 a winner text that
  // may list a whole team.
  const std::string_view first = fields.size() >= 2 ? fields[1] : std::string_view();
  // Games are told by a player of them, a creation by its organiser and a win
  // by a winner; only a registration notice may come from anyone.
  const bool aboutSender = kind == 1 || kind == 2 ? sameNick(first, withPlaying(from, false).text())
                           : kind == 4          ? sameNick(first, from.name)
                           : kind == 3          ? namesInWinnerText(first, from.name)
                                                : true;
  if (!aboutSender) return ignore(out, line, "tournament event not about its sender");
  if (!options_.tournamentNotices) return;
  chat(out, ChatTarget::Lobby, ChatColour::Blue, "* " + formatEvent(payload, options_.language));
}

void LobbyClient::onTournamentGame(const PlayerNick& from, std::string_view payload, std::string_view line,
                                   Output& out) {
  // Tells which tournament the running game belongs to, so it has no meaning without a game and is
  // taken from the opponent alone. sendTournamentGame is the sending side.
  if (!gameRunning_ || !opponent_ || !samePlayer(from, *opponent_))
    return ignore(out, line, "tournament game not from the opponent");
  if (!isTournamentId(payload)) return ignore(out, line, "tournament game without a tournament id");
  out.effects.push_back(effect::TournamentGame{from, std::string(payload)});
}

// A player found here passes all the refusals of onChallenge, also when on the ignore list. The
// comparison is by name, so a changed rating does not matter.
bool LobbyClient::isTournamentPlayer(const PlayerNick& player) const {
  return std::any_of(tournamentPlayers_.begin(), tournamentPlayers_.end(),
                     [&](const std::string& name) { return sameNick(name, player.name); });
}

void LobbyClient::onOperator(std::string_view keyword, const Message& message, std::string_view line, Output& out) {
  if (!isOperator(message)) return ignore(out, line, "operator keyword from a non-operator");
  if (keyword == "admintekst:") {
    // A line from a server has no nick, so its source is shown instead.
    const std::string sender(message.nick.empty() ? message.source : message.nick);
    const std::string text = "<" + sender + "> " + std::string(keywordArgument(message));
    chat(out, ChatTarget::Lobby, ChatColour::Red, text);
    if (tableShown_) chat(out, ChatTarget::Game, ChatColour::Red, text);
  } else if (keyword == "versija?:") {
    // A game is not disturbed: the request is kept as a flag until gameEnded. Several requests
    // during one game leave one flag and so lead to one check.
    if (gameRunning_) versionCheckDeferred_ = true;
    else out.effects.push_back(effect::VersionCheckRequested{});
  } else {
    // dispatch lets three keywords through to this method, so what is left here is "nustatymai?:".
    if (gameRunning_) settingsReloadDeferred_ = true;
    else out.effects.push_back(effect::SettingsReloadRequested{});
  }
}

void LobbyClient::onCommand(const PlayerNick& from, std::string_view payload, bool toChannel, std::string_view line,
                            std::int64_t nowMs, Output& out) {
  if (payload == "/versija") {
    if (!mayReply(from, nowMs)) return ignore(out, line, "automatic reply already sent to this sender this minute");
    // The report goes privately to the one who asked, also when the question came over a channel.
    // With "kantekst:" in front it appears as a lobby chat line on the asker's side.
    push(out, privmsgLine(from.ircNick(), "kantekst:" + versionReport()));
  } else if (payload == "/kodas") {
    if (toChannel || !opponent_ || !samePlayer(from, *opponent_))
      return ignore(out, line, "checksum question not from the opponent");
    // Asked after the opponent test, so a question that is refused anyway does not use up the
    // allowance.
    if (!mayReply(from, nowMs)) return ignore(out, line, "automatic reply already sent to this sender this minute");
    // The checksum is not known here. The owner works it out and passes it to answerCodeRequest.
    out.effects.push_back(effect::CodeRequested{});
  } else {
    ignore(out, line, "unknown command");
  }
}

std::string LobbyClient::versionReport() const {
  // These are the facts last given to setOptions; nothing is measured while the report is written.
  const DiagnosticFacts& d = options_.diagnostics;
  return "#V:" + std::to_string(d.version) + " Ogl:" + flag(d.openGl) + " Pz:" + std::to_string(d.pauseMs) +
         " Ks:" + std::to_string(d.stepsPerFrame) + " B:" + std::to_string(d.benchmark) + " Ver:" + d.osVersion +
         " K:" + std::to_string(static_cast<int>(options_.language)) + " SysK:" + std::to_string(d.systemLanguage) +
         " G:" + flag(d.sound);
}

// ---- the lobby's buttons and inputs ----------------------------------------

Output LobbyClient::challenge(const PlayerNick& player) {
  Output out;
  // An action that is not possible now returns an empty Output and changes nothing. The other
  // actions do the same or show a note that there is no connection.
  if (!session_.inChannel() || gameRunning_ || player.playing) return out;
  if (samePlayer(player, session_.ownNick()) || !session_.member(player.ircNick())) return out;
  // A player who has already challenged this client is not challenged back; the standing offer can
  // be accepted instead.
  if (contains(myOffers_, player) || contains(offersToMe_, player)) return out;
  // The line is built before anything is recorded, so a challenge that cannot be sent leaves no
  // open offer behind.
  auto line = privmsgLine(player.ircNick(), "pasiulymas:1");
  if (!line) return out;
  out.lines.push_back(std::move(*line));
  myOffers_.push_back(player);
  if (options_.offerNotices) chat(out, ChatTarget::Lobby, ChatColour::Green, msg(MsgOffering, {player.text()}));
  out.effects.push_back(effect::ChallengeSent{player});
  out.effects.push_back(effect::OffersChanged{});
  return out;
}

Output LobbyClient::takeBack(const PlayerNick& player) {
  Output out;
  if (session_.state() != Session::State::Registered || !contains(myOffers_, player)) return out;
  // The "1" only fills the place of a text: onWithdrawn on the other side is not even given the
  // payload. The same holds for the "1" in refuse.
  push(out, privmsgLine(player.ircNick(), "atsiimti:1"));
  removeFrom(myOffers_, player);
  if (options_.offerNotices) chat(out, ChatTarget::Lobby, ChatColour::Green, msg(MsgTakingBack) + player.text());
  out.effects.push_back(effect::OffersChanged{});
  return out;
}

Output LobbyClient::refuse(const PlayerNick& player) {
  Output out;
  if (session_.state() != Session::State::Registered || !contains(offersToMe_, player)) return out;
  // Arrives on the other side as a refusal by hand, without a reason, unlike the "nenoriuissukiu:"
  // lines onChallenge sends by itself.
  push(out, privmsgLine(player.ircNick(), "atmesti:1"));
  removeFrom(offersToMe_, player);
  if (options_.offerNotices) chat(out, ChatTarget::Lobby, ChatColour::Green, msg(MsgRefusing, {player.text()}));
  out.effects.push_back(effect::OffersChanged{});
  return out;
}

Output LobbyClient::accept(const PlayerNick& player, int seed) {
  Output out;
  // A table still on screen blocks a new game too, even after the last one has ended, until
  // setTableShown(false).
  if (session_.state() != Session::State::Registered || gameRunning_ || tableShown_) return out;
  if (seed < MinSeed || seed > MaxSeed || !contains(offersToMe_, player)) return out;
  auto line = privmsgLine(player.ircNick(), "sutikimas:" + std::to_string(seed));
  if (!line) return out;
  // The acceptance has to leave before the nick change below. The challenger looks for the sender
  // in its offers by the whole nick and would not find the playing one.
  out.lines.push_back(std::move(*line));
  fromSession(session_.changeNick(withPlaying(session_.ownNick(), true)), out);
  startGame(player, seed, false, out);
  return out;
}

Output LobbyClient::sendLobbyChat(std::string_view text, std::int64_t nowMs) {
  Output out;
  if (!session_.inChannel()) {
    chat(out, ChatTarget::Lobby, ChatColour::Navy, msg(MsgNotConnected));
    return out;
  }
  // Tested ahead of the slash rule, which would swallow it. The query costs no flood credit.
  if (text == "/versija") return sendVersionQuery();
  if (text.empty() || text.front() == '/') return out;
  if (!spendFloodCredit(nowMs, out)) return out;
  // The line is still sent; the warning tells the user that going on at this pace ends the
  // connection.
  if (floodCredit_ <= FloodWarning) chat(out, ChatTarget::Lobby, ChatColour::Red, msg(MsgFloodWarning));
  push(out, privmsgLine(session_.channel(), "kantekst:" + std::string(text)));
  // The server does not send a client its own message back, so the line is shown from here.
  chat(out, ChatTarget::Lobby, ChatColour::Navy, "<" + session_.ownNick().name + "> " + std::string(text));
  return out;
}

// One typed line's cost; false (and the quit) when the credit runs out.
bool LobbyClient::spendFloodCredit(std::int64_t nowMs, Output& out) {
  // The credit earned since the last tick is added first, so the result does not depend on when
  // tick last ran.
  refill(nowMs);
  floodCredit_ -= FloodLineCost;
  // At least 1 has to be left after paying. A line that would bring the credit to 0 is not sent,
  // and the client quits instead.
  if (floodCredit_ >= 1) return true;
  floodCredit_ = 0;
  // quit makes an Output of its own, which has to be joined to the caller's or the quit line would
  // be lost. Callers return right after a false.
  append(out, quit(QuitReason::Flood));
  return false;
}

Output LobbyClient::joinTournament(std::string_view id) {
  Output out;
  // The id becomes part of the channel name, so it is checked before the name is put together.
  if (session_.state() != Session::State::Registered || !isTournamentId(id)) return out;
  push(out, joinLine(tournamentChannel(session_.channel(), id)));
  return out;
}

Output LobbyClient::leaveTournament(std::string_view id) {
  Output out;
  if (session_.state() != Session::State::Registered || !isTournamentId(id)) return out;
  const std::string channel = tournamentChannel(session_.channel(), id);
  // partLine would write the channel without the colon, so the line is put together here, and the
  // word test and the line end that the builder supplies are added by hand.
  if (isSendableWord(channel)) out.lines.push_back("PART :" + channel + std::string(LineEnd));
  return out;
}

Output LobbyClient::sendTournamentChat(std::string_view id, std::string_view text, std::int64_t nowMs) {
  Output out;
  if (!isTournamentId(id)) return out;
  if (session_.state() != Session::State::Registered) {
    // Tournament chat has its own effect carrying the id, since ChatTarget has no way to say which
    // tournament is meant.
    out.effects.push_back(effect::TournamentChatLine{std::string(id), ChatColour::Navy, msg(MsgNotConnected)});
    return out;
  }
  if (text.empty() || text.front() == '/') return out;
  // Draws on the same credit as the lobby chat, so typing in several chats does not give more
  // lines.
  if (!spendFloodCredit(nowMs, out)) return out;
  if (floodCredit_ <= FloodWarning)
    out.effects.push_back(effect::TournamentChatLine{std::string(id), ChatColour::Red, msg(MsgFloodWarning)});
  push(out, privmsgLine(tournamentChannel(session_.channel(), id), "kanteksttrn:" + std::string(text)));
  out.effects.push_back(effect::TournamentChatLine{std::string(id), ChatColour::Navy,
                                                   "<" + session_.ownNick().name + "> " + std::string(text)});
  return out;
}

Output LobbyClient::sendTournamentChange(std::string_view id, long checksum) {
  Output out;
  if (session_.state() != Session::State::Registered || !isTournamentId(id)) return out;
  // Reaches the others as the payload of TournamentChanged. It is not a typed line and costs no
  // flood credit.
  push(out, privmsgLine(tournamentChannel(session_.channel(), id), "atnaujtrn:" + std::to_string(checksum)));
  return out;
}

Output LobbyClient::sendTournamentVersionQuery(std::string_view id) {
  Output out;
  if (session_.state() != Session::State::Registered || !isTournamentId(id)) return out;
  // The others handle this through onTournamentLine and onCommand, and their reports come back
  // privately as "kantekst:" lines.
  push(out, privmsgLine(tournamentChannel(session_.channel(), id), "komanda:/versija"));
  return out;
}

Output LobbyClient::sendTournamentGame(const PlayerNick& opponent, std::string_view id) {
  Output out;
  if (session_.state() != Session::State::Registered || !isTournamentId(id)) return out;
  // The opponent may already have taken its playing nick, or not yet.
  const std::string playing = withPlaying(opponent, true).ircNick();
  const std::string listed = withPlaying(opponent, opponent.playing).ircNick();
  // IRC takes several targets separated by commas. When the opponent is already listed as playing
  // the two nicks are equal, and naming it once keeps the line from arriving twice.
  const std::string targets = playing == listed ? playing : playing + "," + listed;
  push(out, privmsgLine(targets, "trnzaidimas:" + std::string(id)));
  return out;
}

Output LobbyClient::announceTournamentEvent(int code, const std::vector<std::string>& fields) {
  Output out;
  if (!session_.inChannel()) return out;
  // Refused fields end the announcement here, before anything is sent or shown.
  const std::optional<std::string> payload = buildEvent(code, fields);
  if (!payload) return out;
  auto line = privmsgLine(session_.channel(), "trnivyk:" + *payload);
  if (!line) return out;
  out.lines.push_back(std::move(*line));
  // dispatch drops this client's own lines, so the event is shown here, with the wording the
  // others see and whatever tournamentNotices says.
  chat(out, ChatTarget::Lobby, ChatColour::Blue, "* " + formatEvent(*payload, options_.language));
  return out;
}

Output LobbyClient::sendPrivateChat(const PlayerNick& player, std::string_view text) {
  Output out;
  if (!session_.inChannel()) {
    chat(out, ChatTarget::Private, ChatColour::Navy, msg(MsgNotConnected), player.text());
    return out;
  }
  if (text.empty() || text.front() == '/') return out;
  // Private chat costs no flood credit, unlike the lobby and tournament chats.
  auto line = privmsgLine(player.ircNick(), "kantekstpriv:" + std::string(text));
  if (!line) return out;
  out.lines.push_back(std::move(*line));
  // The player's text names the chat, the same key dispatch uses for a received private line, so
  // both sides of a talk land in one place.
  chat(out, ChatTarget::Private, ChatColour::Navy, "<" + session_.ownNick().name + "> " + std::string(text),
       player.text());
  return out;
}

Output LobbyClient::sendGameChat(std::string_view text) {
  Output out;
  // The opponent and not gameRunning_ is asked, so the two players can go on talking after the
  // game has ended.
  if (!opponent_) {
    chat(out, ChatTarget::Game, ChatColour::Navy, msg(MsgPractising));
    return out;
  }
  if (text.empty() || text.front() == '/' || session_.state() != Session::State::Registered) return out;
  push(out, privmsgLine(opponent_->ircNick(), "tekstas:" + std::string(text)));
  chat(out, ChatTarget::Game, ChatColour::Navy, "<" + session_.ownNick().name + "> " + std::string(text));
  return out;
}

Output LobbyClient::sendVersionQuery() {
  Output out;
  if (session_.inChannel()) push(out, privmsgLine(session_.channel(), "komanda:/versija"));
  return out;
}

Output LobbyClient::requestCode() {
  Output out;
  // The other side's onCommand takes this up, and its answer comes back as game chat that starts
  // with "teis. kodas:".
  if (opponent_ && session_.state() == Session::State::Registered)
    push(out, privmsgLine(opponent_->ircNick(), "komanda:/kodas"));
  return out;
}

Output LobbyClient::answerCodeRequest(std::string_view checksumText, std::string_view shotText) {
  Output out;
  if (!opponent_ || session_.state() != Session::State::Registered) return out;
  const DiagnosticFacts& d = options_.diagnostics;
  // The words "teis. kodas:" have to stay as they are, because dispatch on the asking side
  // searches for them. The facts are those of versionReport without the benchmark.
  const std::string text = "tekstas:teis. kodas: " + std::string(checksumText) + " ( " + std::string(shotText) +
                           " )  #V:" + std::to_string(d.version) + " Ogl:" + flag(d.openGl) +
                           " Pz:" + std::to_string(d.pauseMs) + " Ks:" + std::to_string(d.stepsPerFrame) +
                           " Ver:" + d.osVersion + " K:" + std::to_string(static_cast<int>(options_.language)) +
                           " SysK:" + std::to_string(d.systemLanguage) + " G:" + flag(d.sound);
  push(out, privmsgLine(opponent_->ircNick(), text));
  return out;
}

Output LobbyClient::gameEnded() {
  Output out;
  // The opponent is kept, so chat and checksum questions between the two still work; startGame
  // replaces it, while onBusy and reset clear it.
  gameRunning_ = false;
  if (versionCheckDeferred_) out.effects.push_back(effect::VersionCheckRequested{});
  if (settingsReloadDeferred_) out.effects.push_back(effect::SettingsReloadRequested{});
  // Cleared once they are reported, or the end of the next game would ask for the same things
  // again.
  versionCheckDeferred_ = false;
  settingsReloadDeferred_ = false;
  return out;
}

// Decides whether the opponent's chat goes to the table or to the lobby, and whether accept is
// possible. startGame sets the flag itself; clearing it is left to the owner, as nothing else here
// does so.
void LobbyClient::setTableShown(bool shown) { tableShown_ = shown; }

}  // namespace qv::irc
