/*
 * Turns a tournament's record and bracket into the texts, colours, button states and rows of its
 * windows, and turns what the user types back into record fields and requests. The functions keep
 * nothing between calls: each result comes from the arguments and from text::message. A dialog
 * goes round in a circle: dialogValuesOf fills it from a record, checkDialogTexts tests the typed
 * texts, and buildRecord or rebuildForEdit writes the fields back without testing them again, so
 * the checks belong first. Checks answer with a message number, or with an empty value when they
 * have no objection.
 */
#include "tournaments/tournament_forms.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>

#include "text/messages.h"
#include "web/reply_text.h"

namespace qv::trn {

namespace {

// The highest byte is blue and the lowest red, as in a Windows COLORREF, so 0xFF0000 is blue here.
constexpr std::uint32_t Green = 0x008000;
constexpr std::uint32_t Blue = 0xFF0000;
constexpr std::uint32_t Grey = 0x808080;
// Compared as exact text: listColumns shows a filter written this way as "not present" and any
// other as it stands.
constexpr std::string_view NoRatingFilter = "1000-3000";
constexpr std::string_view NotStarted = "-----";

// Where codes run on from 1, only the first message number is named and codedText adds code - 1,
// so statuses 1 to 3 use 124 to 126. The deciders are named singly because their codes are 1, 2
// and 4.
constexpr int MsgStatus1 = 124;
constexpr int MsgParallel = 127;
constexpr int MsgConditionTeams = 129;
constexpr int MsgSeedingRating = 132;
constexpr int MsgSelectionFirst = 135;
constexpr int MsgDeciderCaptain = 137;
constexpr int MsgDeciderRandom = 138;
constexpr int MsgDeciderBest = 139;
constexpr int MsgNotPresent = 140;
constexpr int MsgPresent = 141;
constexpr int MsgStatusNote1 = 142;
constexpr int MsgFirstLabel = 197;  // row 1

// The whole text has to be a number: from_chars takes no leading blank or plus sign, and the test
// of the end pointer refuses "12x". In that last case value has already been written, so it counts
// only when the result is true.
bool parseInt(std::string_view text, long long& value) {
  if (text.empty()) return false;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  return ec == std::errc() && ptr == end;
}

// Leaves value untouched on failure, unlike the wide overload. The range is symmetric, so the
// lowest 32-bit integer is refused too.
bool parseInt(std::string_view text, int& value) {
  long long wide = 0;
  if (!parseInt(text, wide) || wide < -2147483647LL || wide > 2147483647LL) return false;
  value = static_cast<int>(wide);
  return true;
}

// Message `first + code - 1` for a code within 1..count; empty otherwise.
std::string codedText(int code, int first, int count) {
  // With first 124 and count 3, code 3 gives message 126, while codes 0 and 4 give an empty text.
  return code >= 1 && code <= count ? text::message(first + code - 1) : std::string();
}

// Code 3 has no text, which is why codedText cannot serve here.
std::string deciderText(int code) {
  switch (code) {
    case 1:
      return text::message(MsgDeciderCaptain);
    case 2:
      return text::message(MsgDeciderRandom);
    case 4:
      return text::message(MsgDeciderBest);
    default:
      return {};
  }
}

// Whole minutes, cut and not rounded: 150 seconds gives "2". A field that is not a number gives an
// empty text, not "0".
std::string roundMinutesText(const TournamentRecord& record) {
  int seconds = 0;
  return parseInt(record.field(field::RoundSeconds), seconds) ? std::to_string(seconds / 60) : std::string();
}

bool hasAnyOf(std::string_view text, std::string_view characters) {
  return text.find_first_of(characters) != std::string_view::npos;
}

// "low-high" of the rating filter.
bool parseFilter(std::string_view filter, int& low, int& high) {
  // Exactly one dash is required, so neither bound can be negative. Low may be written even when
  // high then fails; callers therefore parse into locals and use them only on success. The order
  // of the two bounds is not tested.
  if (web::countOf(filter, '-') != 1) return false;
  return parseInt(web::fieldOf(filter, '-', 1), low) && parseInt(web::fieldOf(filter, '-', 2), high);
}

// The nick as the tournament knows it: name "^" four rating digits, without
// the playing mark that may follow.
std::string tournamentNick(std::string_view ownNick) {
  // Keeps the caret and the four characters after it: "Ona^1500x" becomes "Ona^1500". A shorter
  // rest is kept whole, and whether the four are digits is not looked at.
  const std::size_t caret = ownNick.find('^');
  if (caret == std::string_view::npos) return std::string(ownNick);
  return std::string(ownNick.substr(0, caret + 5));
}

// Neither condition set gives 3, the same as both; keepOneStartCondition keeps the dialog out of
// that state.
int startConditionsCode(bool teams, bool time) {
  if (teams && !time) return 1;
  if (time && !teams) return 2;
  return 3;
}

// Reads the form recordTimeText writes. It is all or nothing: one unreadable part discards those
// already read, so a half-filled time never comes back. Ranges such as month 13 are not tested.
DateTime parseRecordTime(std::string_view text) {
  DateTime t;
  int* parts[6] = {&t.year, &t.month, &t.day, &t.hour, &t.minute, &t.second};
  if (web::countOf(text, '-') != 5) return t;
  for (int i = 0; i < 6; ++i) {
    if (!parseInt(web::fieldOf(text, '-', i + 1), *parts[i])) return DateTime{};
  }
  return t;
}

}  // namespace

// ---- the list window ----

std::string organiserName(const TournamentRecord& record) {
  // Without a caret, find gives npos and the whole nick is taken as the name.
  const std::string& nick = record.field(field::Organiser);
  return nick.substr(0, nick.find('^'));
}

std::string statusText(const TournamentRecord& record) { return codedText(record.status(), MsgStatus1, 3); }

std::string passwordText(const TournamentRecord& record) {
  const std::string& password = record.field(field::Password);
  return text::message(password.empty() || password == NoPassword ? MsgNotPresent : MsgPresent);
}

std::string teamsText(const Bracket& bracket, const TournamentRecord& record) {
  // The wanted number of teams as the record has it, then the complete ones registered, for
  // example "16(5)".
  return record.field(field::Teams) + "(" + std::to_string(registeredCompleteTeams(bracket, record)) + ")";
}

// sortCodeAfterClick looks up ColumnSortNumbers by column position, so a column moved here has to
// be moved there too.
std::array<std::string, ListColumnCount> listColumns(const ListEntry& entry) {
  const TournamentRecord& r = entry.record;
  const std::string& filter = r.field(field::RatingFilter);
  return {entry.id,
          organiserName(r),
          r.field(field::Title),
          teamsText(parseBracket(entry.bracket), r),
          r.field(field::PlayersPerTeam),
          passwordText(r),
          r.field(field::WinsNeeded),
          roundMinutesText(r),
          filter == NoRatingFilter ? text::message(MsgNotPresent) : filter,
          displayDate(r.field(field::StartTime)),
          statusText(r),
          displayDate(r.field(field::Created)),
          r.field(field::Comment)};
}

std::uint32_t statusColour(int status) {
  switch (status) {
    case 1:
      return Green;
    case 2:
      return Blue;
    case 3:
      return Grey;
    default:
      return 0;
  }
}

bool listRowBold(const ListEntry& entry, std::string_view ownName) {
  return findPlayer(parseBracket(entry.bracket), ownName) != nullptr;
}

// Columns count from 1. A click on the column sorted upwards turns the sign, from 5 to -5; a
// second click finds -5 unequal to 5 and returns to 5. Another column starts upwards, and a column
// out of range leaves the code alone.
int sortCodeAfterClick(int code, int column) {
  if (column < 1 || column > ListColumnCount) return code;
  const int number = ColumnSortNumbers[static_cast<std::size_t>(column) - 1];
  return code == number ? -number : number;
}

// Code 1 is the id, which is not part of the record, so the record's fields are shifted by one:
// code 5 or -5 reads field 4. Code 0 means unsorted and is stopped in sortEntries before it gets
// here.
std::string sortValue(const ListEntry& entry, int code) {
  const int magnitude = std::abs(code);
  return magnitude == 1 ? entry.id : entry.record.field(magnitude - 1);
}

// Two whole integers compare by value, so "9" comes before "10" and "07" equals "7". Otherwise the
// bytes decide.
int compareSortValues(std::string_view a, std::string_view b) {
  long long x = 0;
  long long y = 0;
  if (parseInt(a, x) && parseInt(b, y)) return x < y ? -1 : (x > y ? 1 : 0);
  // Folds only A to Z. Bytes of other letters compare by their unsigned value, so the order does
  // not depend on the locale or on whether char is signed.
  const auto fold = [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 'A' && byte <= 'Z' ? static_cast<unsigned char>(byte + ('a' - 'A')) : byte;
  };
  const std::size_t common = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < common; ++i) {
    const unsigned char p = fold(a[i]);
    const unsigned char q = fold(b[i]);
    if (p != q) return p < q ? -1 : 1;
  }
  // One text is the beginning of the other here, and the shorter goes first.
  return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

void sortEntries(std::vector<ListEntry>& entries, int code) {
  if (code == 0) return;
  const int sign = code < 0 ? -1 : 1;
  // Downward order multiplies the comparison by -1 instead of reversing the list. Equal entries
  // thus compare as neither less nor greater in both directions, and the stable sort keeps their
  // earlier order.
  std::stable_sort(entries.begin(), entries.end(), [code, sign](const ListEntry& a, const ListEntry& b) {
    return sign * compareSortValues(sortValue(a, code), sortValue(b, code)) < 0;
  });
}

// Starts with everything allowed and takes away. With one player per team there is no team to join
// or delete as such; registering and deleting oneself stay.
ListButtons listButtons(const ListEntry& entry, std::string_view ownName) {
  ListButtons buttons{true, true, true, true, true};
  if (entry.record.field(field::PlayersPerTeam) == "1") {
    buttons.joinTeam = false;
    buttons.deleteOwnTeam = false;
  }
  // Compared as text, so a missing or unreadable status also switches off the registration
  // buttons.
  if (entry.record.field(field::Status) != "1") {
    buttons.registerTeam = buttons.joinTeam = buttons.deleteOwnTeam = buttons.deleteOwnPlayer = false;
  }
  // Depends only on the own name being in the bracket, whatever the status is.
  buttons.chat = findPlayer(parseBracket(entry.bracket), ownName) != nullptr;
  return buttons;
}

// ---- the information grid and the participants list ----

std::string informationLabel(int row) {
  // Row 0 has a fixed label; the rows after it use consecutive messages, row 1 being 197 and row 2
  // being 198.
  if (row == 0) return "Id";
  return row >= 1 && row < InformationRows ? text::message(MsgFirstLabel + row - 1) : std::string();
}

// The position in the array is the row number and must match informationLabel. Rows 4 and 9 are
// the countdowns: they stay empty while their status (2 and 1) holds, leaving room for a running
// time, and show the dashes otherwise. The last row names a winner only at status 3.
std::array<std::string, InformationRows> informationValues(std::string_view id, const Bracket& bracket,
                                                           const TournamentRecord& r) {
  const int status = r.status();
  return {std::string(id),
          r.field(field::Title),
          statusText(r),
          r.field(field::Round),
          status == 2 ? std::string() : std::string(NotStarted),
          codedText(r.number(field::Pairing), MsgParallel, 2),
          teamsText(bracket, r),
          r.field(field::PlayersPerTeam),
          displayDate(r.field(field::StartTime)),
          status == 1 ? std::string() : std::string(NotStarted),
          codedText(r.number(field::StartConditions), MsgConditionTeams, 3),
          r.field(field::RatingFilter),
          r.field(field::WinsNeeded),
          roundMinutesText(r),
          displayDate(r.field(field::Created)),
          passwordText(r),
          r.field(field::Comment),
          codedText(r.number(field::Seeding), MsgSeedingRating, 3),
          codedText(r.number(field::Selection), MsgSelectionFirst, 2),
          deciderText(r.number(field::Decider)),
          status == 3 ? winnerText(bracket) : std::string()};
}

std::optional<StatusNote> statusNote(const TournamentRecord& record) {
  const int status = record.status();
  if (status < 1 || status > 3) return std::nullopt;
  return StatusNote{text::message(MsgStatusNote1 + status - 1), statusColour(status)};
}

// At status 1 every known slot is listed; later only the first teams() slots are, so a record with
// 8 teams shows slots 1 to 8 even if the bracket holds more.
std::vector<ParticipantLine> participantLines(const Bracket& bracket, const TournamentRecord& record) {
  std::vector<ParticipantLine> lines;
  std::size_t limit = bracket.slots.size();
  // A negative team count is raised to 0 before the cast, which would otherwise make it a huge
  // limit.
  if (record.status() != 1) limit = std::min(limit, static_cast<std::size_t>(std::max(record.teams(), 0)));
  const bool teams = record.playersPerTeam() > 1;
  for (std::size_t i = 0; i < limit; ++i) {
    const Slot& slot = bracket.slots[i];
    // Skipped slots still use up their number, so a line's slot minus 1 remains an index into
    // bracket.slots.
    if (!slot.known) continue;
    const int slotNumber = static_cast<int>(i) + 1;
    if (teams) lines.push_back({slot.teamName + ":", true, slotNumber, 0});
    for (std::size_t p = 0; p < slot.players.size(); ++p) {
      // scoreDialog knows a player's line by its leading blank and cuts three characters, so this
      // indent and that code have to change together.
      lines.push_back({"   " + slot.players[p].nick, false, slotNumber, static_cast<int>(p) + 1});
    }
  }
  return lines;
}

// Writes one block per player who has a place in the current round: the nick with the separator,
// one opponent per line, then the blank lines. With ":" and 1, Ona against Jonas gives "Ona:",
// "Jonas" and an empty line.
std::string roundOpponentsText(const Bracket& bracket, const TournamentRecord& record, std::string_view separator,
                               int emptyLines) {
  std::string text;
  for (const ParticipantLine& line : participantLines(bracket, record)) {
    // A team line has player 0, which would become index -1 below.
    if (line.team) continue;
    const std::string& nick =
        bracket.slots[static_cast<std::size_t>(line.slot - 1)].players[static_cast<std::size_t>(line.player - 1)].nick;
    if (slotOfPlayerInRound(bracket, record.teams(), record.round(), nick) == 0) continue;
    text += nick;
    text += separator;
    text += '\n';
    for (const std::string& opponent : roundOpponents(bracket, record, nick, false)) text += opponent + "\n";
    text.append(static_cast<std::size_t>(std::max(emptyLines, 0)), '\n');
  }
  return text;
}

// ---- the search box ----

std::string_view searchKind(int choice) {
  static constexpr std::string_view Kinds[] = {"", "1", "19", "0"};
  return choice >= 0 && choice < 4 ? Kinds[choice] : std::string_view();
}

// An empty result means forbidden characters in the phrase; a request without kind and phrase asks
// for all tournaments.
std::optional<SearchRequest> searchRequest(const SearchInput& input) {
  SearchRequest request;
  request.count = std::clamp(input.count, 1, 100);
  if (input.choice <= 0 || input.choice > 3) return request;  // all: no kind, no phrase
  // Cut before the test, so characters beyond the limit cannot cause a refusal.
  std::string phrase = input.phrase.substr(0, MaxSearchPhrase);
  if (hasForbiddenCharacters(phrase)) return std::nullopt;
  // Blanks are replaced after the test: "my cup" is sent as "my_cup".
  std::replace(phrase.begin(), phrase.end(), ' ', '_');
  request.phrase = std::move(phrase);
  request.kind = std::string(searchKind(input.choice));
  return request;
}

// ---- texts the user types ----

bool hasForbiddenCharacters(std::string_view text) { return hasAnyOf(text, "*|`#+,;"); }

// Stricter than for other texts: participantLines ends a team name with ":", and opponentPosition
// reads "@", "$" and "!" as marks in front of a nick.
bool hasForbiddenTeamNameCharacters(std::string_view text) {
  return hasForbiddenCharacters(text) || hasAnyOf(text, "(:)!$@");
}

// ---- the create / edit dialog ----

std::string recordTimeText(const DateTime& t) {
  // Written without leading zeros, the form parseRecordTime reads back. Six integers of at most 11
  // characters with their separators fit the buffer.
  char buffer[96];
  std::snprintf(buffer, sizeof buffer, "%d-%d-%d-%d-%d-%d", t.year, t.month, t.day, t.hour, t.minute, t.second);
  return buffer;
}

// Minutes, hours and the like are padded here, 9:7:2 giving "09:07:02", so this text is not one
// parseRecordTime can read.
std::string creationTimeText(const DateTime& t) {
  char buffer[96];
  std::snprintf(buffer, sizeof buffer, "%d.%02d.%02d; %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute,
                t.second);
  return buffer;
}

// Called after one of the two conditions changed. If that left none, the one just cleared is set
// again, so the last condition cannot be switched off.
void keepOneStartCondition(DialogValues& values, bool teamsChanged) {
  if (values.startOnTeams || values.startOnTime) return;
  if (teamsChanged) {
    values.startOnTeams = true;
  } else {
    values.startOnTime = true;
  }
}

// A kept password is not tested because buildRecord writes the PasswordHidden mark in its place.
std::optional<int> checkDialogTexts(const DialogValues& values) {
  if (hasForbiddenCharacters(values.title) || hasForbiddenCharacters(values.comment) ||
      (!values.keepPassword && hasForbiddenCharacters(values.password))) {
    return MsgBadCharacters;
  }
  return std::nullopt;
}

// Makes the record of a new tournament: status 1, round 0 and no round start. Empty title and
// comment become "-". The organiser's nick is stored as given; organiserName cuts the rating off
// later.
TournamentRecord buildRecord(const DialogValues& v, std::string_view ownNick, const DateTime& serverTime) {
  TournamentRecord r;
  r.setField(field::Title, v.title.empty() ? "-" : v.title);
  r.setField(field::Comment, v.comment.empty() ? "-" : v.comment);
  r.setField(field::Teams, std::to_string(v.teams));
  r.setField(field::PlayersPerTeam, std::to_string(v.playersPerTeam));
  r.setField(field::Password, v.keepPassword ? std::string(PasswordHidden)
                                             : (v.password.empty() ? std::string(NoPassword) : v.password));
  r.setField(field::Seeding, std::to_string(v.seeding));
  // One player per team: players can only meet their counterparts.
  r.setField(field::Pairing, std::to_string(v.playersPerTeam == 1 ? 1 : v.pairing));
  r.setField(field::StartTime, recordTimeText(v.start));
  r.setField(field::Unused9, "1");
  r.setField(field::Status, "1");
  r.setField(field::RatingFilter, std::to_string(v.ratingLow) + "-" + std::to_string(v.ratingHigh));
  r.setField(field::WinsNeeded, std::to_string(v.winsNeeded));
  r.setField(field::Selection, std::to_string(v.selection));
  r.setField(field::Decider, std::to_string(v.decider));
  r.setField(field::Round, "0");
  // The dialog works in minutes, the record in seconds: 36 is stored as 2160.
  r.setField(field::RoundSeconds, std::to_string(v.roundMinutes * 60));
  r.setField(field::StartConditions, std::to_string(startConditionsCode(v.startOnTeams, v.startOnTime)));
  r.setField(field::Organiser, std::string(ownNick));
  r.setField(field::RoundStart, "0");
  r.setField(field::Created, creationTimeText(serverTime));
  return r;
}

// The reverse of buildRecord. The dialog's own defaults are handed to number() as the second
// argument, and the default ratings stay when the filter cannot be parsed.
DialogValues dialogValuesOf(const TournamentRecord& r) {
  DialogValues v;
  v.title = r.field(field::Title);
  v.comment = r.field(field::Comment);
  v.teams = r.number(field::Teams, v.teams);
  v.playersPerTeam = r.number(field::PlayersPerTeam, v.playersPerTeam);
  const std::string& password = r.field(field::Password);
  v.keepPassword = password == PasswordHidden;
  // Neither mark reaches the password box as if it were a password; keepPassword alone tells the
  // two apart.
  v.password = v.keepPassword || password == NoPassword ? std::string() : password;
  v.seeding = r.number(field::Seeding, v.seeding);
  v.pairing = r.number(field::Pairing, v.pairing);
  v.start = parseRecordTime(r.field(field::StartTime));
  int low = 0;
  int high = 0;
  if (parseFilter(r.field(field::RatingFilter), low, high)) {
    v.ratingLow = low;
    v.ratingHigh = high;
  }
  v.winsNeeded = r.number(field::WinsNeeded, v.winsNeeded);
  v.selection = r.number(field::Selection, v.selection);
  v.decider = r.number(field::Decider, v.decider);
  // The default is turned into seconds first so that the division suits both sources. Odd seconds
  // are lost: 2200 gives 36 minutes.
  v.roundMinutes = r.number(field::RoundSeconds, v.roundMinutes * 60) / 60;
  const int conditions = r.number(field::StartConditions, 3);
  // Code 1 clears the time condition and code 2 the teams condition; any other code sets both, the
  // counterpart of startConditionsCode.
  v.startOnTeams = conditions != 2;
  v.startOnTime = conditions != 1;
  return v;
}

// Three wins with one player per team give 3 * 24 - 12 = 60 minutes; an even team size adds 12,
// making 72.
int recommendedRoundMinutes(int winsNeeded, int playersPerTeam) {
  return winsNeeded * 24 - 12 + (playersPerTeam % 2 == 0 ? 12 : 0);
}

bool roundTimeTooShort(const DialogValues& values) {
  return values.roundMinutes < recommendedRoundMinutes(values.winsNeeded, values.playersPerTeam);
}

// The changed status is tested first: opened at 1 and now at 3 gives 237. Only a tournament
// already finished when opened gives 238.
std::optional<int> checkEdit(int statusWhenOpened, const TournamentRecord& current) {
  if (current.status() != statusWhenOpened) return 237;
  if (current.status() == static_cast<int>(Status::Finished)) return 238;
  return std::nullopt;
}

// Starts from the current record, so whatever is not copied below survives. At status 1 the
// dialog's fields are taken over, at status 2 only the comment, otherwise none.
TournamentRecord rebuildForEdit(const TournamentRecord& current, const DialogValues& values) {
  TournamentRecord record = current;
  if (record.size() < static_cast<std::size_t>(field::Count)) record.setField(field::Count, record.field(field::Count));
  switch (current.status()) {
    case 1: {
      // The empty time is harmless because Created is not among the copied fields; status, round,
      // round start and organiser are likewise left as they are.
      const TournamentRecord dialog = buildRecord(values, current.field(field::Organiser), DateTime{});
      for (int k : {field::Title, field::Comment, field::Teams, field::PlayersPerTeam, field::Password, field::Seeding,
                    field::Pairing, field::StartTime, field::RatingFilter, field::WinsNeeded, field::Selection,
                    field::Decider, field::RoundSeconds, field::StartConditions}) {
        record.setField(k, dialog.field(k));
      }
      break;
    }
    case 2:
      record.setField(field::Comment, values.comment.empty() ? "-" : values.comment);
      break;
    default:
      break;
  }
  return record;
}

// ---- registration, deletion, start ----

RegistrationRequest checkRegistration(const TournamentRecord& record, std::string_view ownNick,
                                      const RegistrationInput& input) {
  // The first objection wins, in the order rating, characters, empty name. The caller must look at
  // message before using the request, as the early returns leave teamName unfilled.
  RegistrationRequest request;
  const std::string nick = tournamentNick(ownNick);
  const std::string& filter = record.field(field::RatingFilter);
  int low = 0;
  int high = 0;
  int rating = 0;
  const std::size_t caret = nick.find('^');
  // Both bounds are allowed ratings: with "1400-1800", 1800 passes and 1801 does not. If the
  // filter or the rating cannot be read, the test is passed over.
  if (parseFilter(filter, low, high) && caret != std::string::npos && parseInt(nick.substr(caret + 1), rating) &&
      (rating < low || rating > high)) {
    request.message = MsgRatingFilter;
    request.messageSuffix = filter + ")";
    return request;
  }
  if (hasForbiddenTeamNameCharacters(input.teamName) || hasForbiddenCharacters(input.teamPassword) ||
      hasForbiddenCharacters(input.tournamentPassword)) {
    request.message = MsgBadCharacters;
    return request;
  }
  // A single player registering gets a team name made from the nick, such as "kmdOna^1500", and
  // the typed one is ignored. When joining, the typed name is used.
  request.teamName = record.playersPerTeam() == 1 && !input.joining ? "kmd" + nick : input.teamName;
  if (request.teamName.empty()) request.message = MsgEmptyFields;
  return request;
}

// Goes through the slots from the last to the first, so a player standing in several is found in
// the latest. An empty own name matches nobody.
OwnDeletion checkOwnDeletion(const Bracket& bracket, std::string_view ownName, bool team) {
  OwnDeletion deletion;
  for (auto slot = bracket.slots.rbegin(); slot != bracket.slots.rend(); ++slot) {
    for (const PlayerEntry& player : slot->players) {
      if (player.name() != ownName || ownName.empty()) continue;
      // The first player of a slot is its captain, and only the captain may delete the whole team.
      // Deleting oneself also answers with the id of the slot's team.
      if (team && slot->players.front().name() != ownName) {
        deletion.message = MsgOnlyCaptain;
      } else {
        deletion.teamId = slot->teamId;
      }
      return deletion;
    }
  }
  deletion.message = MsgNoSuchPlayer;
  return deletion;
}

// The half is rounded down: 8 teams need 4 complete ones, 7 need 3.
std::optional<int> checkStart(const Bracket& bracket, const TournamentRecord& record) {
  if (registeredCompleteTeams(bracket, record) < record.teams() / 2) return MsgHalfTeams;
  return std::nullopt;
}

// ---- the score dialog ----

ScoreDialog scoreDialog(const Bracket& bracket, const TournamentRecord& record, std::string_view line, bool changing) {
  // A line that does not begin with a blank is not a player's, and the dialog comes back with
  // neither message nor opponents.
  ScoreDialog dialog;
  if (line.empty() || line.front() != ' ') return dialog;
  if (record.status() != static_cast<int>(Status::Started)) {
    dialog.message = MsgNotRunning;
    return dialog;
  }
  // The min keeps substr from throwing on a line shorter than the indent.
  std::string_view player = line.substr(std::min<std::size_t>(3, line.size()));
  if (!player.empty() && player.front() == '@') player.remove_prefix(1);
  dialog.player = std::string(player);
  dialog.opponents = roundOpponents(bracket, record, player, changing);
  if (dialog.opponents.empty()) dialog.message = MsgNoOpponents;
  return dialog;
}

// The place within the team, counted from 1, in the first slot holding the nick; 0 when there is
// none. One leading mark is dropped, and the rest must equal the stored nick in full.
int opponentPosition(const Bracket& bracket, std::string_view opponent) {
  if (!opponent.empty() && (opponent.front() == '@' || opponent.front() == '$' || opponent.front() == '!')) {
    opponent.remove_prefix(1);
  }
  for (const Slot& slot : bracket.slots) {
    for (std::size_t i = 0; i < slot.players.size(); ++i) {
      if (slot.players[i].nick == opponent) return static_cast<int>(i) + 1;
    }
  }
  return 0;
}

// ---- the organiser's own list ----

std::vector<ListEntry> ownTournaments(const std::vector<ListEntry>& entries, std::string_view ownName, bool everyone) {
  // An empty own name selects nothing, even where a record's organiser is empty as well; everyone
  // overrides the name test.
  std::vector<ListEntry> own;
  for (const ListEntry& entry : entries) {
    if (everyone || (!ownName.empty() && organiserName(entry.record) == ownName)) own.push_back(entry);
  }
  return own;
}

std::string ownListLine(const ListEntry& entry) { return entry.id + " - " + entry.record.field(field::Title); }

}  // namespace qv::trn
