// Taking part in a tournament: the tournament's channel and its player
// list, its chat, the refreshes of its data and what changes in it bring
// (round notices, the end, the win bonus), the round countdown, the activity
// points reported to the service, and the organiser's chat tabs.
//
// Like the lobby core it does no I/O and reads no clock. The shell feeds it
// the service's replies, the lobby core's tournament effects, the typed chat
// lines and its one-second tick with a MONOTONIC time in milliseconds, and
// carries out what comes back. IRC lines are made by the lobby core
// (LobbyClient), which each sending call takes, so the flood credit and the
// connection state have one owner.
//
// What it trusts: chat only from a client listed in the channel; a change
// notice ("atnaujtrn:") only from the tournament's organiser, and a burst of
// them asks for one refresh; the win bonus only for a status seen to change
// from running to finished; activity points only as the seconds really
// passed and each event once per opponent and round.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "irc/lobby_client.h"
#include "lobby/player_list.h"
#include "text/messages.h"
#include "tournaments/bracket_text.h"
#include "tournaments/tournament_record.h"

namespace qv::trn {

// Where a line of the tournament chats goes.
enum class ChatPlace {
  Participation,  // the participation window's chat
  OrganiserTab,   // the organiser's tab of ChatLine::tab
  Game,           // the table window's chat (shown only while it is open)
};

struct ChatLine {
  ChatPlace place = ChatPlace::Participation;
  std::string tab;  // OrganiserTab: the tournament id
  irc::ChatColour colour = irc::ChatColour::Black;
  std::string text;
  bool operator==(const ChatLine&) const = default;
};

enum class Refresh { None, Announce, Quiet };  // jobs 301 and 302

// "a=keistakt&l=" + id + "&zaid=" + nick + "&papakt=" + points (job 401).
struct ActivityReport {
  std::string id;
  std::string nick;  // the tournament nick of the own entry
  int points = 0;
  bool operator==(const ActivityReport&) const = default;
};

struct Output {
  irc::Output irc;  // lines to write; the lobby core's effects of those calls
  std::vector<ChatLine> chat;
  Refresh refresh = Refresh::None;
  bool fetchServerTime = false;  // "a=laikas"
  std::optional<ActivityReport> activity;
  int bonus = 0;               // rating points to add (then message 146)
  bool clearChat = false;      // "/clear"
  bool closeProgram = false;   // "/quit"
  bool showTable = false;      // a tournament game started: show the table window
};

struct ParticipationSettings {
  text::Language language = text::Language::Lithuanian;
  std::string ownName;  // the own player name, no rating
  lobby::SortMode participationOrder = lobby::SortMode::ByName;
  lobby::SortMode organiserOrder = lobby::SortMode::ByName;
  int refreshSeconds = 120;  // `tournamentRefreshSeconds`; 0 never
};

// What the lobby and the table know at a tick.
struct TickFacts {
  bool connected = false;
  bool gameInProgress = false;  // an online game runs
  bool ownTurn = false;
  bool peersReady = false;
  bool tableShown = false;
  std::string gameOpponent;     // the running game's opponent's name
  std::string firstOwnOffer;    // the name of the first of "my offers"
};

struct OrganiserTab {
  std::string id;
  std::vector<irc::PlayerNick> players;  // in arrival order; items() sorts
  bool unread = false;
};

class Participation {
 public:
  static constexpr std::size_t MaxTabs = 20;
  static constexpr std::size_t MaxPlayers = 2000;
  // A change notice asks for at most one refresh this often.
  static constexpr std::int64_t ChangeRefreshGapMs = 5000;
  // A refresh without a reply by then no longer holds the next one back.
  static constexpr std::int64_t RefreshTimeoutMs = 30'000;
  static constexpr std::int64_t ActivityPeriodMs = 60'000;
  static constexpr int OfferPoints = 100, AcceptPoints = 100, TakeBackPoints = 100, RefusalPoints = 200;
  static constexpr int PointsPerSecondMax = 6 + 5 + 3;

  explicit Participation(ParticipationSettings settings) : settings_(std::move(settings)) {}
  void setSettings(ParticipationSettings settings) { settings_ = std::move(settings); }

  // Opens the participation in tournament `id` with its bracket and record
  // when known (from the list window; empty on a pairing line): joins the
  // channel (or copies the organiser tab's list) and asks for a refresh with
  // announcement. Opening the open tournament again does nothing.
  Output open(irc::LobbyClient& lobby, std::string_view id, std::string_view bracket, std::string_view record,
              std::int64_t nowMs);
  // The window closes: the channel is left unless an organiser tab uses it.
  Output close(irc::LobbyClient& lobby);

  // A participation refresh ("a=rd") replied; `failed` when the request failed.
  Output refreshed(irc::LobbyClient& lobby, std::string_view reply, bool announced, std::int64_t nowMs);
  Output refreshFailed();
  // The server time ("a=laikas": "y-m-d-h-m-s") arrived.
  void serverTime(std::string_view reply, std::int64_t nowMs);

  // An effect of the lobby core (tournament channels, quits, nick changes,
  // the pairing line, offers of the tournament's players, the start of a
  // game this client challenged to, the connection's end). Others are ignored.
  Output handle(irc::LobbyClient& lobby, const irc::Effect& effect, std::int64_t nowMs);

  // A typed line of the participation window (tabId empty) or of the
  // organiser's tab `tabId`.
  Output chatInput(irc::LobbyClient& lobby, std::string_view text, std::int64_t nowMs, std::string_view tabId = {});

  // The lobby's one-second timer (any period does: time is read from nowMs).
  Output tick(std::int64_t nowMs, const TickFacts& facts);

  // Offers, in the lobby or the participation window. Each calls the lobby
  // core and adds the activity points of a current tournament opponent.
  Output offer(irc::LobbyClient& lobby, const irc::PlayerNick& player);
  Output takeBack(irc::LobbyClient& lobby, const irc::PlayerNick& player);
  Output refuse(irc::LobbyClient& lobby, const irc::PlayerNick& player);
  // Accepting; with a current tournament opponent the game is its pairing
  // ("trnzaidimas:" to both its nicks, message 23 in the table's chat).
  Output accept(irc::LobbyClient& lobby, const irc::PlayerNick& player, int seed);
  // A current tournament opponent took back its offer or refused the own one
  // (handle() calls these for the lobby core's effects).
  void offerWithdrawnBy(std::string_view name);
  void offerRefusedBy(std::string_view name);

  // A tournament game's result was reported: a refresh follows in 5 seconds.
  void gameReported(std::int64_t nowMs);

  // Organiser tabs "#" + id.
  Output openTab(irc::LobbyClient& lobby, std::string_view id);
  Output closeTab(irc::LobbyClient& lobby, std::string_view id);
  void selectTab(std::string_view id);
  const std::vector<OrganiserTab>& tabs() const { return tabs_; }
  const std::string& currentTab() const { return currentTab_; }
  std::vector<std::string> tabItems(std::string_view id) const;

  // The one test of a current tournament opponent: a participation
  // tournament with data is stored, it runs, and the player's tournament
  // nick is among the own round opponents.
  bool isCurrentOpponent(std::string_view name) const;
  // A player of the participation tournament's bracket.
  bool isTournamentPlayer(std::string_view name) const;
  // The players of `list` (an offer list of the lobby) that are the
  // tournament's: the participation window's offer lists.
  std::vector<irc::PlayerNick> tournamentOnly(const std::vector<irc::PlayerNick>& list) const;

  bool active() const { return !id_.empty(); }
  bool hasData() const { return hasData_; }
  const std::string& id() const { return id_; }
  const std::string& bracketText() const { return bracketText_; }
  const TournamentRecord& record() const { return record_; }
  const std::string& previousBracketText() const { return previousBracketText_; }
  const TournamentRecord& previousRecord() const { return previousRecord_; }
  // The own entry's tournament nick; empty when the own name is not in the bracket.
  const std::string& ownTournamentNick() const { return ownNick_; }
  const std::vector<std::string>& ownOpponents() const { return ownOpponents_; }
  // The channel's players as list items in the participation order.
  std::vector<std::string> playerItems() const;
  const std::vector<irc::PlayerNick>& players() const { return players_; }
  int activityPoints() const { return secondPoints_ + eventPoints_; }
  // The server's time now (seconds since 1970 in the service's local time);
  // empty until fetched.
  std::optional<std::int64_t> serverSeconds(std::int64_t nowMs) const;
  // Row 4 (status 2: "h:m:s") and row 9 (status 1: "d; h:m:s") of the
  // information grid; "-----" when the status has no countdown.
  std::string roundCountdownText(std::int64_t nowMs) const;
  std::string startCountdownText(std::int64_t nowMs) const;

 private:
  std::string msg(int index, std::initializer_list<std::string_view> args = {}) const;
  void say(Output& out, irc::ChatColour colour, std::string text) const;
  void sayInTab(Output& out, std::string_view tab, irc::ChatColour colour, std::string text) const;
  void take(Output& out, irc::Output&& lobbyOut);
  void requestRefresh(Output& out, Refresh kind, std::int64_t nowMs);
  void storeData(std::string_view bracket, std::string_view record);
  void rebuildViews(irc::LobbyClient& lobby);
  void countEvent(std::string_view name, char kind, int points);
  void countdown(Output& out, std::int64_t nowMs);
  void countActivity(Output& out, std::int64_t nowMs, const TickFacts& facts);
  std::optional<std::int64_t> countdownTarget() const;
  OrganiserTab* tab(std::string_view id);
  const OrganiserTab* tab(std::string_view id) const;
  void reset();

  ParticipationSettings settings_;
  std::string id_;
  bool hasData_ = false;
  std::string bracketText_;
  TournamentRecord record_;
  Bracket bracket_;
  std::string previousBracketText_;
  TournamentRecord previousRecord_;
  std::optional<int> seenStatus_;  // the status of the last data seen
  std::string ownNick_;
  std::vector<std::string> ownOpponents_;
  std::vector<irc::PlayerNick> players_;
  std::set<std::string> bonusPaid_;  // tournament ids, for the whole run
  TickFacts facts_;

  // Refreshes.
  bool refreshPending_ = false;
  std::int64_t refreshAskedMs_ = 0;
  std::optional<std::int64_t> lastChangeRefreshMs_;
  bool changeRefreshWanted_ = false;
  std::int64_t nextPeriodicMs_ = 0;
  std::optional<std::int64_t> scheduledRefreshMs_;

  // The server time: fetched value and the monotonic time it came.
  std::optional<std::int64_t> serverSecondsAtFetch_;
  std::int64_t fetchedAtMs_ = 0;
  std::optional<std::int64_t> lastRemaining_;  // the countdown at the previous tick
  std::optional<std::int64_t> lateRefreshFiredFor_;  // the target whose -5 s refresh ran

  // Activity.
  int secondPoints_ = 0;
  int eventPoints_ = 0;
  std::int64_t activityWindowStartMs_ = 0;
  std::int64_t activityCountedMs_ = 0;
  int activitySeconds_ = 0;
  std::set<std::string> countedEvents_;

  std::vector<OrganiserTab> tabs_;
  std::string currentTab_;
};

// The number of "atnaujtrn:": tournamentChecksum of bracket text + record
// with their bracketed parts removed. The organising window sends it, the
// participation compares it.
long changeChecksum(std::string_view bracket, std::string_view record);

// Seconds since 1970-01-01 00:00:00 of "y-m-d-h-m-s" (the service's form, no
// leading zeros needed); empty for anything else or a date out of range.
std::optional<std::int64_t> parseServiceTime(std::string_view text);
// Whether the own name stands in a winner text as the tournament rules read
// it: the whole text for an individual tournament, else preceded by a blank
// or "(" and followed by ")" or ",".
bool ownNameInWinner(std::string_view winner, std::string_view ownName, bool individual);

}  // namespace qv::trn
