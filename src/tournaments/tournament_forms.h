// The rules of the tournament windows as pure models: what the list shows
// and how it sorts, the information grid and participants list, the search
// box, the create/edit dialog's record, the registration, deletion and start
// checks, the score dialog's opponents and the organiser's own list. The
// windows only copy values in and out. Texts are Windows-1257 bytes; message
// texts come from the active language. Pure: no Qt, no I/O, no clock.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tournaments/bracket_text.h"
#include "tournaments/tournament_record.h"

namespace qv::trn {

inline constexpr int MsgBadCharacters = 220;

// ---- the list window ----

inline constexpr int ListColumnCount = 13;
// The column's sorted value: 1 the id, k + 1 record field k.
inline constexpr std::array<int, ListColumnCount> ColumnSortNumbers = {1, 19, 2, 4, 5, 6, 13, 17, 12, 9, 11, 21, 3};
inline constexpr int DefaultSortCode = -1;  // by id, newest first

// The organiser's name: field 18 before "^".
std::string organiserName(const TournamentRecord& record);
// Texts of the coded fields in the active language (empty for an unknown code).
std::string statusText(const TournamentRecord& record);
std::string passwordText(const TournamentRecord& record);  // "(not present)" / "(present)"
std::string teamsText(const Bracket& bracket, const TournamentRecord& record);  // "8(3)"

// The 13 cells of a list row, in column order.
std::array<std::string, ListColumnCount> listColumns(const ListEntry& entry);

// A list row's text colour (0x00BBGGRR) by status, and bold when the own
// player (its name, as a whole) is in the bracket.
std::uint32_t statusColour(int status);
bool listRowBold(const ListEntry& entry, std::string_view ownName);

// The sort code after a click on column `column` (1..13): that column's
// number, or its negation when the code already equals it.
int sortCodeAfterClick(int code, int column);
// The value a code sorts by, and the comparison: two decimal integers as
// numbers, anything else byte by byte (unsigned) with A-Z as a-z; negative,
// zero or positive.
std::string sortValue(const ListEntry& entry, int code);
int compareSortValues(std::string_view a, std::string_view b);
// Stable: equal values keep their order.
void sortEntries(std::vector<ListEntry>& entries, int code);

// Which buttons a selected tournament enables in the list window.
struct ListButtons {
  bool registerTeam = false;
  bool joinTeam = false;
  bool deleteOwnTeam = false;
  bool deleteOwnPlayer = false;
  bool chat = false;
};
ListButtons listButtons(const ListEntry& entry, std::string_view ownName);

// ---- the information grid and the participants list ----

inline constexpr int InformationRows = 21;
// Row labels: "Id", then messages 197-216.
std::string informationLabel(int row);
std::array<std::string, InformationRows> informationValues(std::string_view id, const Bracket& bracket,
                                                           const TournamentRecord& record);
// Message 142 / 143 / 144 and its colour by status; nothing for another status.
struct StatusNote {
  std::string text;
  std::uint32_t colour = 0;
};
std::optional<StatusNote> statusNote(const TournamentRecord& record);

struct ParticipantLine {
  std::string text;   // "Team:" or three blanks + nick
  bool team = false;  // a team header line
  int slot = 0;       // 1-based slot of the team
  int player = 0;     // 1-based player within the slot (0 for a team line)
};
// Team lines only when a team has more than one player.
std::vector<ParticipantLine> participantLines(const Bracket& bracket, const TournamentRecord& record);
// The opponents box: for each player of the participants list who plays in
// the current round, the player followed by `separator` on a line, its round
// opponents one per line, then `emptyLines` empty lines.
std::string roundOpponentsText(const Bracket& bracket, const TournamentRecord& record, std::string_view separator,
                               int emptyLines);

// ---- the search box ----

inline constexpr int MaxSearchPhrase = 30;
inline constexpr int DefaultSearchCount = 10;
// The choice box entries, in order: all, by id, by organiser, by participant.
std::string_view searchKind(int choice);
struct SearchInput {
  int choice = 0;
  std::string phrase;
  int count = DefaultSearchCount;
};
struct SearchRequest {
  int count = DefaultSearchCount;
  std::string phrase;  // blanks as "_"
  std::string kind;
};
// Nothing when the phrase holds a forbidden character (message 220). The
// count is kept within 1..100; "all" sends neither kind nor phrase.
std::optional<SearchRequest> searchRequest(const SearchInput& input);

// ---- texts the user types ----

// "*", "|", "`", "#", "+", ",", ";": they would cut the service's texts.
bool hasForbiddenCharacters(std::string_view text);
// Team names also refuse "(", ":", ")", "!", "$", "@" (the bracket's syntax).
bool hasForbiddenTeamNameCharacters(std::string_view text);

// ---- the create / edit dialog ----

struct DateTime {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};
// "y-m-d-h-m-s" without leading zeros (record fields 8 and 19).
std::string recordTimeText(const DateTime& t);
// "yyyy.mm.dd; hh:mm:ss" (field 20).
std::string creationTimeText(const DateTime& t);

struct DialogValues {
  std::string title;
  std::string comment;
  int teams = 4;
  int playersPerTeam = 1;
  std::string password;          // empty: none
  bool keepPassword = false;     // edit: the stored password stays (the field was not touched)
  int seeding = 2;               // 1 rating, 2 random, 3 registration order
  int pairing = 1;               // 1 parallel, 2 everyone plays everyone
  DateTime start;
  int ratingLow = 1000;
  int ratingHigh = 3000;
  int winsNeeded = 1;
  int selection = 1;             // 1 first registered, 2 all registered
  int decider = 4;               // 1 captain, 2 random player, 4 best of the round
  int roundMinutes = 12;
  bool startOnTeams = true;      // start conditions: required teams ...
  bool startOnTime = true;       // ... and / or the start time
};

// Unchecking one start condition while the other is unchecked checks it again.
void keepOneStartCondition(DialogValues& values, bool teamsChanged);
// 220 when the title, comment or (typed) password holds a forbidden character.
std::optional<int> checkDialogTexts(const DialogValues& values);
// The record of a new tournament, 20 fields.
TournamentRecord buildRecord(const DialogValues& values, std::string_view ownNick, const DateTime& serverTime);
// Fills a dialog from a stored record (edit).
DialogValues dialogValuesOf(const TournamentRecord& record);

inline constexpr int MsgRoundTimeShort = 234;
int recommendedRoundMinutes(int winsNeeded, int playersPerTeam);
bool roundTimeTooShort(const DialogValues& values);

// Edit: 237 when the status changed since the dialog opened, 238 once finished.
std::optional<int> checkEdit(int statusWhenOpened, const TournamentRecord& current);
// The record to write: while registering every field the dialog shows, while
// running only the comment; the fields the service owns never change.
TournamentRecord rebuildForEdit(const TournamentRecord& current, const DialogValues& values);

// ---- registration, deletion, start ----

inline constexpr int MsgRatingFilter = 217;
inline constexpr int MsgEmptyFields = 168;
struct RegistrationInput {
  std::string tournamentPassword;  // empty: none typed
  std::string teamName;
  std::string teamPassword;
  bool joining = false;  // joining a listed team (player mode)
};
struct RegistrationRequest {
  std::optional<int> message;  // refused: this message followed by messageSuffix
  std::string messageSuffix;
  std::string teamName;        // what to send
};
// The rating filter (217, followed by the filter and ")"), the texts (220), an
// empty team name (168). An individual tournament registers the team
// "kmd" + own nick (the playing mark dropped). Whether the tournament password is right only the service
// knows (it never sends it).
RegistrationRequest checkRegistration(const TournamentRecord& record, std::string_view ownNick,
                                      const RegistrationInput& input);

inline constexpr int MsgNoSuchPlayer = 222;
inline constexpr int MsgOnlyCaptain = 223;
struct OwnDeletion {
  std::optional<int> message;
  std::string teamId;
};
// Deleting one's own team (captains only) or one's own registration.
OwnDeletion checkOwnDeletion(const Bracket& bracket, std::string_view ownName, bool team);

inline constexpr int MsgHalfTeams = 243;
std::optional<int> checkStart(const Bracket& bracket, const TournamentRecord& record);

// ---- the score dialog ----

inline constexpr int MsgNotRunning = 250;
inline constexpr int MsgNoOpponents = 252;
struct ScoreDialog {
  std::optional<int> message;  // the dialog does not open
  std::string player;
  std::vector<std::string> opponents;
};
// For the participants line chosen: only player lines (starting with a
// blank); the tournament must be running. `changing` lists decided pairings too.
ScoreDialog scoreDialog(const Bracket& bracket, const TournamentRecord& record, std::string_view line,
                        bool changing);
// The opponent's position (from 1) among its team's players, from the first
// slot holding it (a leading mark of the listed text ignored); 0 when none.
int opponentPosition(const Bracket& bracket, std::string_view opponent);

// ---- the organiser's own list ----

// Entries organised by `ownName` (whole name), or all when `everyone`.
std::vector<ListEntry> ownTournaments(const std::vector<ListEntry>& entries, std::string_view ownName,
                                      bool everyone);
// id " - " title
std::string ownListLine(const ListEntry& entry);

}  // namespace qv::trn
