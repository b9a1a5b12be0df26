/*
 * Keeps one followed tournament and a set of organiser tabs in step with the lobby, the service's
 * data and the clock, and returns all resulting work in an Output for the caller to carry out. A
 * refresh is requested through requestRefresh and must come back through refreshed or
 * refreshFailed; storeData and then rebuildViews derive the own nick and the open opponents, on
 * which offers, points and notices depend. Lobby effects enter through handle, timed work through
 * tick, whose countdown needs a server time first. A tab and the participation may share one
 * tournament's channel, so it is joined once and left only when neither uses it.
 */
#include "tournaments/participation.h"

#include <algorithm>
#include <utility>

#include "irc/message.h"
#include "web/reply_text.h"

namespace qv::trn {

namespace {

using irc::ChatColour;
using irc::PlayerNick;

// These are indexes into the message table read through msg, so changing a value selects another
// text. The enum is unscoped to convert to the int parameter without a cast.
enum Msg : int {
  MsgFromGame = 7,
  MsgOffersToPlay = 17,
  MsgTakesBack = 20,
  MsgRefusesOffer = 21,
  MsgTournamentGame = 23,
  MsgJoined = 26,
  MsgLeftQuit = 27,
  MsgLeft = 29,
  MsgHelp = 44,
  MsgGone = 50,
  MsgFinished = 51,
  MsgRoundBegun = 52,
  MsgNotConnected = 147,
  MsgRoundRemaining = 156,
  MsgStartRemaining = 157,
  MsgOffering = 158,
  MsgRefusing = 159,
  MsgTakingBack = 160,
};

// A countdown runs only with a record that says something (the service's
// empty or broken replies are shorter).
constexpr std::size_t MinRecordLength = 21;
// The countdown's notices: every five minutes, and at one minute.
constexpr std::int64_t NoticeEvery = 300;
constexpr std::int64_t LastMinute = 60;
// Remaining seconds at which countdown asks for new data: five seconds after the target has
// passed.
constexpr std::int64_t LateRefreshAt = -5;

bool samePlayerName(std::string_view a, std::string_view b) { return irc::sameNick(a, b); }

// The name before "^" (the whole text without one).
std::string_view nameOf(std::string_view nick) { return nick.substr(0, nick.find('^')); }

// A bracket entry as roundOpponents lists it, without its mark.
std::string_view withoutMark(std::string_view listed) {
  // Strips any number of leading marks, so the result can be compared with the bare nick of a
  // bracket entry.
  while (!listed.empty() && (listed.front() == '@' || listed.front() == '$' || listed.front() == '!'))
    listed.remove_prefix(1);
  return listed;
}

// Days from 1970-01-01 to a civil date, negative before it. It computes without the C library's
// time zone handling, as the service's times are compared only with each other.
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  // The year is taken to begin in March, so January and February belong to the previous one and a
  // leap day comes last.
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  // The day within the March-based year: 1 March gives 0 and 1 January gives 306. Adding -3 to the
  // unsigned month wraps to the right value because m is above 2 there.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// The parts are not padded with zeros: 3725 gives "1:2:5". The sign is set aside first, so -65
// gives "-0:1:5" and not a minus on each part.
std::string clock(std::int64_t seconds) {
  const bool negative = seconds < 0;
  if (negative) seconds = -seconds;
  return std::string(negative ? "-" : "") + std::to_string(seconds / 3600) + ":" + std::to_string(seconds / 60 % 60) +
         ":" + std::to_string(seconds % 60);
}

// The same form with the days in front: 90061 seconds give "1; 1:1:1".
std::string daysClock(std::int64_t seconds) {
  const bool negative = seconds < 0;
  if (negative) seconds = -seconds;
  return std::string(negative ? "-" : "") + std::to_string(seconds / 86400) + "; " +
         std::to_string(seconds / 3600 % 24) + ":" + std::to_string(seconds / 60 % 60) + ":" +
         std::to_string(seconds % 60);
}

bool listed(const std::vector<PlayerNick>& list, const PlayerNick& player) {
  return std::any_of(list.begin(), list.end(),
                     [&](const PlayerNick& p) { return irc::sameNick(p.ircNick(), player.ircNick()); });
}

// The return value tells whether the player was there; callers use it to announce a departure only
// in the lists it concerns.
bool removeListed(std::vector<PlayerNick>& list, const PlayerNick& player) {
  const auto it = std::find_if(list.begin(), list.end(), [&](const PlayerNick& p) {
    return irc::sameNick(p.ircNick(), player.ircNick());
  });
  if (it == list.end()) return false;
  list.erase(it);
  return true;
}

// A player beyond MaxPlayers is dropped silently, and handle then does not show that player's
// tournament chat, since it asks listed first.
void addListed(std::vector<PlayerNick>& list, const PlayerNick& player) {
  if (!listed(list, player) && list.size() < Participation::MaxPlayers) list.push_back(player);
}

std::vector<std::string> itemsOf(const std::vector<PlayerNick>& players, lobby::SortMode order) {
  std::vector<std::string> items;
  items.reserve(players.size());
  for (const PlayerNick& p : players) items.push_back(p.listItem());
  // The order is made on the finished display texts, not on the PlayerNick fields.
  lobby::sortPlayerList(items, order);
  return items;
}

}  // namespace

// Reads six numbers joined by "-", from year to second, as seconds since 1970. "2000-3-1-0-1-5" is
// day 11017 plus 65 seconds, which makes 951868865.
std::optional<std::int64_t> parseServiceTime(std::string_view text) {
  if (web::countOf(text, '-') != 5) return std::nullopt;
  std::int64_t parts[6];
  for (int k = 0; k < 6; ++k) {
    const std::string_view part = web::fieldOf(text, '-', k + 1);
    // At most four digits keep the value far from overflow, and an empty part is no number.
    if (part.empty() || part.size() > 4) return std::nullopt;
    std::int64_t value = 0;
    for (const char c : part) {
      if (c < '0' || c > '9') return std::nullopt;
      value = value * 10 + (c - '0');
    }
    parts[k] = value;
  }
  const std::int64_t y = parts[0], mo = parts[1], d = parts[2], h = parts[3], mi = parts[4], s = parts[5];
  // A second of 60 is accepted, as in a leap second.
  if (y < 1970 || mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 60) return std::nullopt;
  return daysFromCivil(y, static_cast<unsigned>(mo), static_cast<unsigned>(d)) * 86400 + h * 3600 + mi * 60 + s;
}

// The notice sent by refreshed and the check in handle must both use this function: clients
// holding the same data then get the same number and need no refresh.
long changeChecksum(std::string_view bracket, std::string_view record) {
  return tournamentChecksum(withoutBracketedParts(std::string(bracket) + std::string(record)));
}

bool ownNameInWinner(std::string_view winner, std::string_view ownName, bool individual) {
  if (ownName.empty()) return false;
  if (individual) return samePlayerName(winner, ownName);
  // A team's winner text is a list such as "Reds(ann, bob)", so the name is sought at each
  // position. The sum in the condition avoids subtracting from a shorter, unsigned size.
  for (std::size_t pos = 0; pos + ownName.size() <= winner.size(); ++pos) {
    if (!samePlayerName(winner.substr(pos, ownName.size()), ownName)) continue;
    const char before = pos == 0 ? '\0' : winner[pos - 1];
    const std::size_t end = pos + ownName.size();
    const char after = end < winner.size() ? winner[end] : '\0';
    // The neighbouring characters must delimit a list entry. Otherwise "ann" would be found in
    // "joann", or in the team name before the bracket.
    if ((before == ' ' || before == '(') && (after == ')' || after == ',')) return true;
  }
  return false;
}

std::string Participation::msg(int index, std::initializer_list<std::string_view> args) const {
  return text::messageIn(settings_.language, index, args);
}

void Participation::say(Output& out, ChatColour colour, std::string text) const {
  out.chat.push_back(ChatLine{ChatPlace::Participation, {}, colour, std::move(text)});
}

void Participation::sayInTab(Output& out, std::string_view tabId, ChatColour colour, std::string text) const {
  out.chat.push_back(ChatLine{ChatPlace::OrganiserTab, std::string(tabId), colour, std::move(text)});
}

// The lobby core's output joins ours; its tournament chat lines become the
// chat lines of the participation and of the tab of the same tournament.
void Participation::take(Output& out, irc::Output&& lobbyOut) {
  for (std::string& line : lobbyOut.lines) out.irc.lines.push_back(std::move(line));
  for (irc::Effect& e : lobbyOut.effects) {
    // One line can go to both places when the tournament is followed and also open in a tab. It is
    // then consumed, so the caller does not receive it again as an effect.
    if (const auto* line = std::get_if<irc::effect::TournamentChatLine>(&e)) {
      if (line->id == id_) say(out, line->colour, line->text);
      if (tab(line->id)) sayInTab(out, line->id, line->colour, line->text);
      continue;
    }
    out.irc.effects.push_back(std::move(e));
  }
}

// The pointer refers into tabs_ and becomes invalid once a tab is added or removed.
OrganiserTab* Participation::tab(std::string_view id) {
  const auto it = std::find_if(tabs_.begin(), tabs_.end(), [&](const OrganiserTab& t) { return t.id == id; });
  return it == tabs_.end() ? nullptr : &*it;
}

const OrganiserTab* Participation::tab(std::string_view id) const {
  const auto it = std::find_if(tabs_.begin(), tabs_.end(), [&](const OrganiserTab& t) { return t.id == id; });
  return it == tabs_.end() ? nullptr : &*it;
}

// Clears what belongs to the followed tournament. The tabs, the settings and the fetched server
// time stay, and so does bonusPaid_, so reopening a tournament cannot pay its bonus twice.
void Participation::reset() {
  id_.clear();
  hasData_ = false;
  bracketText_.clear();
  record_ = {};
  bracket_ = {};
  previousBracketText_.clear();
  previousRecord_ = {};
  seenStatus_.reset();
  ownNick_.clear();
  ownOpponents_.clear();
  players_.clear();
  refreshPending_ = false;
  lastChangeRefreshMs_.reset();
  changeRefreshWanted_ = false;
  scheduledRefreshMs_.reset();
  lastRemaining_.reset();
  lateRefreshFiredFor_.reset();
  secondPoints_ = 0;
  eventPoints_ = 0;
  activitySeconds_ = 0;
  countedEvents_.clear();
}

// ---- opening, closing, refreshing -------------------------------------------

Output Participation::open(irc::LobbyClient& lobby, std::string_view id, std::string_view bracket,
                           std::string_view record, std::int64_t nowMs) {
  Output out;
  // Opening the tournament already followed does nothing, so its data, points and pending refresh
  // survive.
  if (!irc::isTournamentId(id) || id == id_) return out;
  if (active()) out = close(lobby);
  reset();
  id_ = std::string(id);
  if (!record.empty()) {
    storeData(bracket, record);
    // The given data is also the previous data, so the first refresh reports only what changed
    // since. The status counts as seen, which lets a running tournament's end be recognised later.
    previousBracketText_ = bracketText_;
    previousRecord_ = record_;
    seenStatus_ = record_.status();
  }
  rebuildViews(lobby);
  // With a tab open the channel is already joined, so its player list is copied instead.
  if (const OrganiserTab* t = tab(id_)) players_ = t->players;
  else take(out, lobby.joinTournament(id_));
  activityWindowStartMs_ = activityCountedMs_ = nowMs;
  nextPeriodicMs_ = nowMs + std::int64_t{settings_.refreshSeconds} * 1000;
  requestRefresh(out, Refresh::Announce, nowMs);
  return out;
}

Output Participation::close(irc::LobbyClient& lobby) {
  Output out;
  if (!active()) return out;
  // An organiser tab still needs the channel. The leave must come before reset, which clears the
  // id it uses.
  if (!tab(id_)) take(out, lobby.leaveTournament(id_));
  reset();
  lobby.setTournamentPlayers({});
  return out;
}

void Participation::storeData(std::string_view bracket, std::string_view record) {
  // The raw text is kept beside the parsed bracket because the change checksum is made from the
  // text.
  bracketText_ = std::string(bracket);
  record_ = TournamentRecord::parse(record);
  bracket_ = parseBracket(bracketText_);
  hasData_ = true;
}

// The own entry, the own round opponents and the tournament pass follow the data.
void Participation::rebuildViews(irc::LobbyClient& lobby) {
  // Starts from empty values, so without data, or when the own name is not in the bracket, nobody
  // counts as an opponent.
  ownNick_.clear();
  ownOpponents_.clear();
  std::vector<std::string> names;
  if (hasData_) {
    // The search gives the full tournament nick with its rating, which roundOpponents needs; the
    // plain name would match no entry.
    if (const PlayerEntry* own = findPlayer(bracket_, settings_.ownName)) ownNick_ = own->nick;
    if (!ownNick_.empty() && record_.status() == static_cast<int>(Status::Started))
      ownOpponents_ = roundOpponents(bracket_, record_, ownNick_, false);
    // A player who advances stands in several slots, so each name is added only once. Without data
    // the lobby gets an empty list.
    for (const Slot& slot : bracket_.slots)
      for (const PlayerEntry& p : slot.players)
        if (std::find(names.begin(), names.end(), p.name()) == names.end()) names.push_back(p.name());
  }
  lobby.setTournamentPlayers(std::move(names));
}

void Participation::requestRefresh(Output& out, Refresh kind, std::int64_t nowMs) {
  // One refresh runs at a time, and a further request is dropped without a sign to the caller. A
  // reply missing for RefreshTimeoutMs counts as lost, so the next request goes out.
  if (refreshPending_ && nowMs - refreshAskedMs_ < RefreshTimeoutMs) return;
  out.refresh = kind;
  refreshPending_ = true;
  refreshAskedMs_ = nowMs;
}

Output Participation::refreshFailed() {
  // Only the pending state ends; the data shown so far stays.
  refreshPending_ = false;
  return {};
}

Output Participation::refreshed(irc::LobbyClient& lobby, std::string_view reply, bool announced, std::int64_t) {
  Output out;
  // Cleared before any check, so every kind of reply, even an unusable one, allows the next
  // refresh.
  refreshPending_ = false;
  if (!active()) return out;
  // This reply ends the data but not the participation: id_ stays set, so later refreshes still
  // ask for the tournament.
  if (reply == "PR1") {
    hasData_ = false;
    bracketText_.clear();
    record_ = {};
    bracket_ = {};
    // Without this, finished data arriving later would look like an end this client had watched.
    seenStatus_.reset();
    if (!tab(id_)) take(out, lobby.leaveTournament(id_));
    players_.clear();
    say(out, ChatColour::Red, msg(MsgGone));
    rebuildViews(lobby);
    return out;
  }
  // "bracket|record"; anything else (a failure text) is no data.
  if (web::countOf(reply, '|') != 1) return out;
  const std::string_view bracket = web::fieldOf(reply, '|', 1);
  const std::string_view record = web::fieldOf(reply, '|', 2);
  // An empty record leaves the earlier data in place.
  if (record.empty()) return out;

  // The old data must be saved before storeData overwrites it; the round notice and the change
  // notice below compare against it.
  previousBracketText_ = bracketText_;
  previousRecord_ = record_;
  const bool hadData = hasData_;
  storeData(bracket, record);
  rebuildViews(lobby);

  const int status = record_.status();
  const std::optional<int> before = seenStatus_;
  seenStatus_ = status;
  // The end counts once, and only when this client saw the tournament run:
  // data that is already finished when first seen pays nothing.
  if (status == static_cast<int>(Status::Finished) && before == static_cast<int>(Status::Started) &&
      !bonusPaid_.contains(id_)) {
    // Marked as paid whether or not the player won, so the end is also announced only once.
    bonusPaid_.insert(id_);
    const std::string winner = winnerText(bracket_);
    say(out, ChatColour::Red, msg(MsgFinished) + winner);
    const bool individual = record_.playersPerTeam() <= 1;
    if (ownNameInWinner(winner, settings_.ownName, individual)) {
      // Five points for each complete team: with 8 of them the winner gets 40.
      out.bonus = 5 * registeredCompleteTeams(bracket_, record_);
      take(out, lobby.announceTournamentEvent(3, {winner, record_.field(field::Title), id_}));
    }
  }
  const int round = record_.round();
  // Only a change of round is told, and a finished tournament begins no round. The opponents
  // listed below are those of the new data, since rebuildViews has already run.
  if (round != 0 && round != previousRecord_.round() && status != static_cast<int>(Status::Finished)) {
    std::string notice = msg(MsgRoundBegun, {std::to_string(round)});
    while (!notice.empty() && (notice.back() == '\n' || notice.back() == '\r')) notice.pop_back();
    std::vector<std::string> lines{notice};
    for (const std::string& opponent : ownOpponents_) lines.push_back(opponent);
    for (const std::string& line : lines) {
      say(out, ChatColour::Red, line);
      if (facts_.tableShown) out.chat.push_back(ChatLine{ChatPlace::Game, {}, ChatColour::Red, line});
    }
  }
  // An announced refresh by the organiser's own client tells the channel;
  // the others' clients would not take the notice from anyone else.
  const std::string fresh = withoutBracketedParts(bracketText_ + record_.text());
  // hadData keeps the first load from being told as a change. The comparison strips the same parts
  // as the checksum, so a difference only in those sends nothing.
  if (announced && hadData && fresh != withoutBracketedParts(previousBracketText_ + previousRecord_.text()) &&
      samePlayerName(settings_.ownName, nameOf(record_.field(field::Organiser))))
    take(out, lobby.sendTournamentChange(id_, changeChecksum(bracketText_, record_.text())));
  return out;
}

void Participation::serverTime(std::string_view reply, std::int64_t nowMs) {
  const auto seconds = parseServiceTime(reply);
  // An unreadable reply keeps the earlier server time, and the countdown goes on from it.
  if (!seconds) return;
  serverSecondsAtFetch_ = *seconds;
  fetchedAtMs_ = nowMs;
  // A newly fetched time may jump, and comparing across the jump could tell notices for moments
  // that did not pass. The next tick only records the remaining time.
  lastRemaining_.reset();
}

std::optional<std::int64_t> Participation::serverSeconds(std::int64_t nowMs) const {
  if (!serverSecondsAtFetch_) return std::nullopt;
  // A clock reading before the fetch counts as no time passed. Otherwise whole seconds are added:
  // 2900 ms add 2.
  const std::int64_t elapsed = nowMs >= fetchedAtMs_ ? (nowMs - fetchedAtMs_) / 1000 : 0;
  return *serverSecondsAtFetch_ + elapsed;
}

// ---- the lobby core's effects -------------------------------------------------

Output Participation::handle(irc::LobbyClient& lobby, const irc::Effect& effect, std::int64_t nowMs) {
  namespace fx = irc::effect;
  Output out;
  // An empty place means the participation's own chat, any other the tab with that id.
  const auto notice = [&](std::string_view where, std::string text) {
    if (where.empty()) say(out, ChatColour::Teal, std::move(text));
    else sayInTab(out, where, ChatColour::Teal, std::move(text));
  };
  if (const auto* join = std::get_if<fx::TournamentJoin>(&effect)) {
    // A repeated join of a listed player is silent. The tab below is tested separately, because
    // the two lists may differ.
    if (join->id == id_ && !listed(players_, join->player)) {
      addListed(players_, join->player);
      if (!join->own) notice({}, "* " + join->player.text() + msg(MsgJoined));
    }
    if (OrganiserTab* t = tab(join->id); t && !listed(t->players, join->player)) {
      addListed(t->players, join->player);
      if (!join->own) notice(t->id, "* " + join->player.text() + msg(MsgJoined));
    }
  } else if (const auto* part = std::get_if<fx::TournamentPart>(&effect)) {
    // When the client itself leaves, nobody in the channel can be followed any more, so the list
    // is emptied without notices.
    if (part->own) {
      if (part->id == id_) players_.clear();
      if (OrganiserTab* t = tab(part->id)) t->players.clear();
    } else {
      if (part->id == id_ && removeListed(players_, part->player))
        notice({}, "* " + part->player.text() + msg(MsgLeft));
      if (OrganiserTab* t = tab(part->id); t && removeListed(t->players, part->player))
        notice(t->id, "* " + part->player.text() + msg(MsgLeft));
    }
  } else if (const auto* quit = std::get_if<fx::TournamentQuit>(&effect)) {
    // A quit names no tournament, so every list is searched and the notice appears wherever the
    // player was listed.
    const std::string text = "* " + quit->player.text() + msg(MsgLeftQuit) + quit->reason + ")";
    if (removeListed(players_, quit->player)) notice({}, text);
    for (OrganiserTab& t : tabs_)
      if (removeListed(t.players, quit->player)) notice(t.id, text);
  } else if (const auto* nick = std::get_if<fx::TournamentNick>(&effect)) {
    // The new nick is added only where the old one stood, so a change of nick brings nobody into a
    // list they were not in.
    if (removeListed(players_, nick->from)) addListed(players_, nick->to);
    for (OrganiserTab& t : tabs_)
      if (removeListed(t.players, nick->from)) addListed(t.players, nick->to);
  } else if (const auto* names = std::get_if<fx::TournamentNames>(&effect)) {
    std::vector<PlayerNick> list(names->players.begin(),
                                 names->players.begin() + static_cast<std::ptrdiff_t>(std::min(names->players.size(), MaxPlayers)));
    // The list is copied here first because the tab takes it by move afterwards.
    if (names->id == id_) players_ = list;
    if (OrganiserTab* t = tab(names->id)) t->players = std::move(list);
  } else if (const auto* chat = std::get_if<fx::TournamentChat>(&effect)) {
    const std::string text = "<" + chat->from.name + "> " + chat->text;
    if (chat->id == id_ && listed(players_, chat->from)) say(out, ChatColour::Black, text);
    if (OrganiserTab* t = tab(chat->id); t && listed(t->players, chat->from)) {
      sayInTab(out, t->id, ChatColour::Black, text);
      // The tab in view is not marked; selectTab clears the mark of the others.
      if (t->id != currentTab_) t->unread = true;
    }
  } else if (const auto* changed = std::get_if<fx::TournamentChanged>(&effect)) {
    // Only the organiser's client speaks for the tournament, and only data
    // already stored tells who that is; a pending refresh answers a burst.
    if (changed->id != id_ || !hasData_) return out;
    if (!samePlayerName(changed->from.name, nameOf(record_.field(field::Organiser)))) return out;
    // The stored data already has the announced checksum, so fetching it would bring nothing new.
    if (changed->checksum == std::to_string(changeChecksum(bracketText_, record_.text()))) return out;
    // Within the gap after the last such refresh the wish is only remembered; tick carries it out
    // once the gap has passed.
    if (lastChangeRefreshMs_ && nowMs - *lastChangeRefreshMs_ < ChangeRefreshGapMs) {
      changeRefreshWanted_ = true;
      return out;
    }
    if (refreshPending_ && nowMs - refreshAskedMs_ < RefreshTimeoutMs) return out;
    lastChangeRefreshMs_ = nowMs;
    requestRefresh(out, Refresh::Quiet, nowMs);
  } else if (const auto* game = std::get_if<fx::TournamentGame>(&effect)) {
    if (active()) return out;
    // open replaces the whole Output, so the flags and the chat line must be set after it. The
    // tournament starts without data and gets it from the refresh that open requests.
    out = open(lobby, game->id, {}, {}, nowMs);
    out.fetchServerTime = true;
    out.showTable = true;
    out.chat.push_back(ChatLine{ChatPlace::Game, {}, ChatColour::Red, msg(MsgTournamentGame)});
  } else if (const auto* event = std::get_if<fx::TournamentGameEvent>(&effect)) {
    if (listed(players_, event->from)) say(out, ChatColour::Teal, "* " + event->text);
    for (const OrganiserTab& t : tabs_)
      if (listed(t.players, event->from)) sayInTab(out, t.id, ChatColour::Teal, "* " + event->text);
  } else if (const auto* gameChat = std::get_if<fx::TournamentGameChat>(&effect)) {
    // These messages are matched against the names in the bracket, not the channel's player list,
    // so they need loaded data.
    if (isTournamentPlayer(gameChat->from.name))
      say(out, ChatColour::Maroon, msg(MsgFromGame) + gameChat->from.name + "> " + gameChat->text);
  } else if (const auto* received = std::get_if<fx::ChallengeReceived>(&effect)) {
    if (isTournamentPlayer(received->from.name) && lobby.options().offerNotices)
      say(out, ChatColour::Green, "* " + received->from.text() + msg(MsgOffersToPlay));
  } else if (const auto* withdrawn = std::get_if<fx::ChallengeWithdrawn>(&effect)) {
    // The event is counted below even when notices are switched off, as the option governs only
    // the chat line.
    if (!isTournamentPlayer(withdrawn->from.name)) return out;
    if (lobby.options().offerNotices) say(out, ChatColour::Green, "* " + withdrawn->from.text() + msg(MsgTakesBack));
    offerWithdrawnBy(withdrawn->from.name);
  } else if (const auto* refused = std::get_if<fx::ChallengeRefused>(&effect)) {
    // An automatic refusal is neither shown nor counted.
    if (refused->automatic || !isTournamentPlayer(refused->by.name)) return out;
    if (lobby.options().offerNotices) say(out, ChatColour::Red, "* " + refused->by.text() + msg(MsgRefusesOffer));
    offerRefusedBy(refused->by.name);
  } else if (const auto* started = std::get_if<fx::GameStarted>(&effect)) {
    // The challenger's side of a pairing (the acceptor's is accept()): the
    // acceptor hears it under the nick it is taking and the one it had.
    if (!started->ownBreaks || !isCurrentOpponent(started->opponent.name)) return out;
    PlayerNick listedNick = started->opponent;
    listedNick.playing = false;
    take(out, lobby.sendTournamentGame(listedNick, id_));
    out.chat.push_back(ChatLine{ChatPlace::Game, {}, ChatColour::Red, msg(MsgTournamentGame)});
  } else if (std::holds_alternative<fx::Disconnected>(effect)) {
    // The lists are rebuilt from later joins and name lists. The tournament, its data and the tabs
    // themselves stay.
    players_.clear();
    for (OrganiserTab& t : tabs_) t.players.clear();
  }
  return out;
}

// ---- chat input ------------------------------------------------------------------

Output Participation::chatInput(irc::LobbyClient& lobby, std::string_view text, std::int64_t nowMs,
                                std::string_view tabId) {
  Output out;
  const bool inTab = !tabId.empty();
  const std::string id(inTab ? tabId : std::string_view(id_));
  if (id.empty() || (inTab && !tab(id))) return out;
  const auto reply = [&](ChatColour colour, std::string line) {
    if (inTab) sayInTab(out, id, colour, std::move(line));
    else say(out, colour, std::move(line));
  };
  // Tested ahead of the commands, so without a registered session they too are answered with this
  // line.
  if (lobby.session().state() != irc::Session::State::Registered) {
    reply(ChatColour::Navy, msg(MsgNotConnected));
    return out;
  }
  // A command counts only as the whole line's start: "/quit" in the middle
  // of a sentence is chat.
  if (text == "/quit" || text.starts_with("/quit ")) {
    // "/quit " has 6 characters, so "/quit bye" sends "bye". Without a reason no message is sent
    // here, only the request to close.
    if (text.size() > 6) take(out, lobby.quit(irc::QuitReason::Typed, text.substr(6)));
    out.closeProgram = true;
    return out;
  }
  if (text == "/clear") {
    out.clearChat = true;
    return out;
  }
  if (text == "/pagalba" || text == "/help" || text == "/?") {
    reply(ChatColour::Green, msg(MsgHelp));
    return out;
  }
  if (text == "/versija" && !inTab) {
    take(out, lobby.sendTournamentVersionQuery(id));
    return out;
  }
  // Any other line starting with "/" is swallowed, so a mistyped command does not reach the
  // channel. "/versija" typed in a tab ends here too.
  if (text.empty() || text.front() == '/') return out;
  take(out, lobby.sendTournamentChat(id, text, nowMs));
  return out;
}

// ---- offers ------------------------------------------------------------------------

bool Participation::isCurrentOpponent(std::string_view name) const {
  if (!active() || !hasData_ || ownOpponents_.empty() || name.empty()) return false;
  // A lobby name has no rating while the opponents are full nicks, so the bracket supplies the
  // link: "ann" becomes "ann^1500", which matches the listed "@ann^1500" once its mark is off.
  const PlayerEntry* entry = findPlayer(bracket_, name);
  if (!entry) return false;
  return std::any_of(ownOpponents_.begin(), ownOpponents_.end(),
                     [&](const std::string& o) { return irc::sameNick(withoutMark(o), entry->nick); });
}

bool Participation::isTournamentPlayer(std::string_view name) const {
  return active() && hasData_ && !name.empty() && findPlayer(bracket_, name) != nullptr;
}

std::vector<PlayerNick> Participation::tournamentOnly(const std::vector<PlayerNick>& list) const {
  std::vector<PlayerNick> players;
  for (const PlayerNick& p : list)
    if (isTournamentPlayer(p.name)) players.push_back(p);
  return players;
}

void Participation::countEvent(std::string_view name, char kind, int points) {
  if (!isCurrentOpponent(name)) return;
  // The round, the kind and the player form the key, so each kind of event earns once per opponent
  // and round: a second offer to the same player in round 2 adds nothing.
  const std::string key = std::to_string(record_.round()) + kind + irc::nickKey(name);
  if (!countedEvents_.insert(key).second) return;
  eventPoints_ += points;
}

Output Participation::offer(irc::LobbyClient& lobby, const PlayerNick& player) {
  Output out;
  irc::Output sent = lobby.challenge(player);
  // No line to send means the lobby made no offer, so nothing is announced or counted. The other
  // offer methods follow the same rule.
  if (sent.lines.empty()) return out;
  take(out, std::move(sent));
  if (active()) say(out, ChatColour::Green, msg(MsgOffering, {player.text()}));
  countEvent(player.name, 'o', OfferPoints);
  return out;
}

// Taking back an own offer earns nothing; the points for a withdrawal come from the opponent's,
// through offerWithdrawnBy.
Output Participation::takeBack(irc::LobbyClient& lobby, const PlayerNick& player) {
  Output out;
  irc::Output sent = lobby.takeBack(player);
  if (sent.lines.empty()) return out;
  take(out, std::move(sent));
  if (active()) say(out, ChatColour::Green, msg(MsgTakingBack) + player.text());
  return out;
}

Output Participation::refuse(irc::LobbyClient& lobby, const PlayerNick& player) {
  Output out;
  irc::Output sent = lobby.refuse(player);
  if (sent.lines.empty()) return out;
  take(out, std::move(sent));
  if (active()) say(out, ChatColour::Green, msg(MsgRefusing, {player.text()}));
  return out;
}

Output Participation::accept(irc::LobbyClient& lobby, const PlayerNick& player, int seed) {
  Output out;
  irc::Output sent = lobby.accept(player, seed);
  if (sent.lines.empty()) return out;
  take(out, std::move(sent));
  // Any offer can be accepted, but only one from an opponent of the current round becomes a
  // tournament game, with its message after the acceptance.
  if (!isCurrentOpponent(player.name)) return out;
  take(out, lobby.sendTournamentGame(player, id_));
  out.chat.push_back(ChatLine{ChatPlace::Game, {}, ChatColour::Red, msg(MsgTournamentGame)});
  countEvent(player.name, 'a', AcceptPoints);
  return out;
}

// The kinds 't' and 'r' keep these events apart from offers and acceptances in the keys of
// countEvent.
void Participation::offerWithdrawnBy(std::string_view name) { countEvent(name, 't', TakeBackPoints); }
void Participation::offerRefusedBy(std::string_view name) { countEvent(name, 'r', RefusalPoints); }

void Participation::gameReported(std::int64_t nowMs) {
  // The refresh waits five seconds after the report, and a further report in that time moves it
  // back.
  if (active()) scheduledRefreshMs_ = nowMs + 5000;
}

// ---- the tick ------------------------------------------------------------------------

Output Participation::tick(std::int64_t nowMs, const TickFacts& facts) {
  Output out;
  // Stored even when no tournament is followed, because refreshed and countdown later read from it
  // whether the table is shown.
  facts_ = facts;
  if (!active()) return out;
  // Handled first, so that this announced refresh is the one sent when a quiet one falls due in
  // the same tick.
  if (scheduledRefreshMs_ && nowMs >= *scheduledRefreshMs_) {
    scheduledRefreshMs_.reset();
    requestRefresh(out, Refresh::Announce, nowMs);
  }
  // The wish stays set while another refresh is pending, since requestRefresh would drop the
  // request and the change would be missed.
  if (changeRefreshWanted_ && (!lastChangeRefreshMs_ || nowMs - *lastChangeRefreshMs_ >= ChangeRefreshGapMs) &&
      !(refreshPending_ && nowMs - refreshAskedMs_ < RefreshTimeoutMs)) {
    changeRefreshWanted_ = false;
    lastChangeRefreshMs_ = nowMs;
    requestRefresh(out, Refresh::Quiet, nowMs);
  }
  if (settings_.refreshSeconds > 0 && nowMs >= nextPeriodicMs_) {
    const std::int64_t period = std::int64_t{settings_.refreshSeconds} * 1000;
    // A late tick runs one refresh, not one per period missed.
    nextPeriodicMs_ += period;
    // With a period of 60 s, due at 100 s and ticked at 250 s, the sum gives 160 s, which is past,
    // so the next is set to 310 s.
    if (nextPeriodicMs_ <= nowMs) nextPeriodicMs_ = nowMs + period;
    if (out.refresh == Refresh::None) requestRefresh(out, Refresh::Quiet, nowMs);
  }
  if (hasData_ && record_.text().size() >= MinRecordLength) {
    countdown(out, nowMs);
    countActivity(out, nowMs, facts);
  }
  return out;
}

// A running round ends at its start plus its length, and registration ends at the tournament's
// start time. Other statuses, or an unreadable time, give no target and so no countdown.
std::optional<std::int64_t> Participation::countdownTarget() const {
  if (!hasData_) return std::nullopt;
  if (record_.status() == static_cast<int>(Status::Started)) {
    const auto start = parseServiceTime(record_.field(field::RoundStart));
    if (!start) return std::nullopt;
    return *start + record_.number(field::RoundSeconds);
  }
  if (record_.status() == static_cast<int>(Status::Registration)) return parseServiceTime(record_.field(field::StartTime));
  return std::nullopt;
}

std::string Participation::roundCountdownText(std::int64_t nowMs) const {
  const auto target = countdownTarget();
  const auto now = serverSeconds(nowMs);
  if (record_.status() != static_cast<int>(Status::Started) || !target || !now) return "-----";
  // After the end the text goes on with a minus sign, as in "-0:0:5", until new data brings
  // another target.
  return clock(*target - *now);
}

std::string Participation::startCountdownText(std::int64_t nowMs) const {
  const auto target = countdownTarget();
  const auto now = serverSeconds(nowMs);
  if (record_.status() != static_cast<int>(Status::Registration) || !target || !now) return "-----";
  return daysClock(*target - *now);
}

// The remaining time comes from the server time fetched once and the
// monotonic clock since, so a late or skipped tick neither slows the
// countdown nor loses its notices: the latest notice point passed since the
// previous tick is told once.
void Participation::countdown(Output& out, std::int64_t nowMs) {
  const auto target = countdownTarget();
  const auto now = serverSeconds(nowMs);
  if (!target || !now) {
    lastRemaining_.reset();
    return;
  }
  const std::int64_t remaining = *target - *now;
  const bool running = record_.status() == static_cast<int>(Status::Started);
  // The first tick only records, and a target moved further away makes the remaining time grow, so
  // neither tells a notice.
  if (lastRemaining_ && remaining < *lastRemaining_) {
    std::optional<std::int64_t> point;
    // Notice points in [remaining, previous): multiples of five minutes, and one minute.
    const std::int64_t previous = *lastRemaining_;
    // The previous value is left out because the tick that reached it has told it already. From
    // 305 to 298, top is 304 and its multiple 300 is told; from 62 to 59 the multiple is 0, so the
    // last minute is told.
    std::int64_t top = previous - 1;
    if (top >= remaining && top > 0) {
      std::int64_t multiple = top / NoticeEvery * NoticeEvery;
      if (multiple >= remaining && multiple > 0) point = multiple;
      if (LastMinute <= top && LastMinute >= remaining && (!point || LastMinute > *point)) point = LastMinute;
    }
    if (point) {
      // The text gives the notice point, not the exact remaining time: a tick at 298 seconds still
      // says "0:5:0".
      const std::string text =
          msg(running ? MsgRoundRemaining : MsgStartRemaining) + (running ? clock(*point) : daysClock(*point));
      say(out, ChatColour::Red, text);
      if (facts_.tableShown) out.chat.push_back(ChatLine{ChatPlace::Game, {}, ChatColour::Red, text});
    }
  }
  lastRemaining_ = remaining;
  // The target itself is remembered, so this asks once for each target and is ready again when a
  // refresh brings a new one.
  if (remaining <= LateRefreshAt && lateRefreshFiredFor_ != *target) {
    lateRefreshFiredFor_ = *target;
    requestRefresh(out, Refresh::Quiet, nowMs);
  }
}

// Seconds are counted as they pass on the monotonic clock, at most a
// period's worth per report, so neither a fast timer nor a late one earns
// more than the time does.
void Participation::countActivity(Output& out, std::int64_t nowMs, const TickFacts& facts) {
  // If the clock has gone back, counting restarts from now, as a negative difference would take
  // seconds away.
  if (nowMs < activityCountedMs_) activityCountedMs_ = nowMs;
  const std::int64_t due = (nowMs - activityCountedMs_) / 1000;
  // Only whole seconds are taken: after 2500 ms, 2 are counted and 500 ms remain for the next
  // tick.
  activityCountedMs_ += due * 1000;
  const int perPeriod = static_cast<int>(ActivityPeriodMs / 1000);
  const int seconds = static_cast<int>(std::min<std::int64_t>(due, perPeriod - activitySeconds_));
  if (seconds > 0) {
    int perSecond = 0;
    // The rates add up: ten seconds connected outside a game, with the first own offer open to a
    // current opponent, earn 10 * (6 + 5) = 110. The game rate below excludes the first one.
    if (facts.connected && !facts.gameInProgress) perSecond += 6;
    if (!facts.firstOwnOffer.empty() && isCurrentOpponent(facts.firstOwnOffer)) perSecond += 5;
    if (facts.gameInProgress && !facts.ownTurn && facts.peersReady && isCurrentOpponent(facts.gameOpponent))
      perSecond += 3;
    secondPoints_ += seconds * perSecond;
    activitySeconds_ += seconds;
  }
  if (nowMs < activityWindowStartMs_) activityWindowStartMs_ = nowMs;
  if (nowMs - activityWindowStartMs_ < ActivityPeriodMs) return;
  // The new period starts now and not at the planned moment, so a late tick is not followed by a
  // shortened period.
  activityWindowStartMs_ = nowMs;
  // A player not found in the bracket sends no report, and the points are still cleared below.
  if (!ownNick_.empty()) out.activity = ActivityReport{id_, ownNick_, secondPoints_ + eventPoints_};
  // The points go with the report: its reply is not waited for.
  secondPoints_ = 0;
  eventPoints_ = 0;
  activitySeconds_ = 0;
}

std::vector<std::string> Participation::playerItems() const { return itemsOf(players_, settings_.participationOrder); }

// ---- organiser tabs --------------------------------------------------------------------

Output Participation::openTab(irc::LobbyClient& lobby, std::string_view id) {
  Output out;
  if (!irc::isTournamentId(id)) return out;
  if (!tab(id)) {
    if (tabs_.size() >= MaxTabs) return out;
    OrganiserTab t{std::string(id), {}, false};
    // The followed tournament's channel is already joined, so its current players are copied. A
    // new tab for another tournament joins first.
    if (id == id_) t.players = players_;
    else take(out, lobby.joinTournament(id));
    tabs_.push_back(std::move(t));
  }
  // Reached for a tab that was already open too, so opening it again just brings it into view.
  selectTab(id);
  return out;
}

Output Participation::closeTab(irc::LobbyClient& lobby, std::string_view id) {
  Output out;
  const auto it = std::find_if(tabs_.begin(), tabs_.end(), [&](const OrganiserTab& t) { return t.id == id; });
  if (it == tabs_.end()) return out;
  // The followed tournament still needs its channel, so only a tab for another one leaves it.
  if (id != id_) take(out, lobby.leaveTournament(id));
  // Read before the erase, which invalidates the iterator. When the current tab goes, the first
  // remaining one takes its place, or none.
  const bool wasCurrent = it->id == currentTab_;
  tabs_.erase(it);
  if (wasCurrent) currentTab_ = tabs_.empty() ? std::string() : tabs_.front().id;
  return out;
}

void Participation::selectTab(std::string_view id) {
  if (OrganiserTab* t = tab(id)) {
    // The id is stored as a copy, so the selection survives when tabs_ moves its elements.
    currentTab_ = t->id;
    t->unread = false;
  }
}

std::vector<std::string> Participation::tabItems(std::string_view id) const {
  const OrganiserTab* t = tab(id);
  return t ? itemsOf(t->players, settings_.organiserOrder) : std::vector<std::string>{};
}

}  // namespace qv::trn
