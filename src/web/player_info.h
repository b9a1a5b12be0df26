#pragma once
// The player information window and the personal-information editor as data:
// what the window shows for a record, how the editor's four texts are stored
// in the record and shown back, and which texts the service would refuse.
// All texts are Windows-1257 bytes.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "web/player_record.h"

namespace qv::web {

// Message numbers of the two windows and the photo viewer.
inline constexpr int MsgReceivingData = 24;
inline constexpr int MsgBallBalance = 185;   // eight-ball
inline constexpr int MsgScoreBalance = 186;  // snooker
inline constexpr int MsgPhotoAbsent = 187;   // information window
inline constexpr int MsgPhotoPresent = 188;
inline constexpr int MsgReceivingPhoto = 189;
inline constexpr int MsgPhotoNotReceived = 190;
inline constexpr int MsgPhotoStateAbsent = 191;  // editor
inline constexpr int MsgPhotoStatePresent = 192;
inline constexpr int MsgConfirmPhotoDelete = 193;
inline constexpr int MsgPhotoSize = 194;
inline constexpr int MsgSendingPhoto = 195;

// The photo sizes the editor accepts before it tries to send a file.
inline constexpr std::uintmax_t PhotoMinBytes = 1000;
inline constexpr std::uintmax_t PhotoMaxBytes = 52000;
bool photoSizeAccepted(std::uintmax_t bytes);

// The editor's box limits (characters).
inline constexpr int PersonalLineMaxLength = 20;  // name, age, place
inline constexpr int CommentMaxLength = 120;

// Shown in place of a ratio when the player has no games.
inline constexpr std::string_view NoGamesText = "------";

// The texts of the information window for one record.
struct PlayerInfoView {
  std::string rating;             // field 1
  std::string winPercent;         // "66.667%" or "------"
  std::string balancePerGame;     // "-1.500" or "------"
  std::string wonLost;            // field 2
  std::string accuracy;           // potted / shots, "0.250"
  std::string pottedShots;        // field 6
  std::string streak;             // field 4 with a leading "[" shown as "+"
  std::string lastGame;           // field 3
  std::string registration;       // field 5
  std::string tournamentWonLost;  // field 19, "-" when empty
  std::string tournamentsWon;     // field 20, "-" when empty
  std::string personName;         // fields 7 ... 10 as displayed
  std::string age;
  std::string place;
  std::string comment;
  bool photoPresent = false;  // field 11 is "1"
};

PlayerInfoView playerInfoView(const PlayerRecord& record);

// `value` with three decimals, "." as separator whatever the locale.
std::string fixedThreeDecimals(double value);

// The name a window is captioned with, from a name or a nick: the part before
// "^" (rating and playing mark dropped) without trailing "_" or blanks.
std::string playerNameOf(std::string_view nameOrNick);

// The four personal fields (name, age, place, comment) in editor order.
inline constexpr std::array<int, 4> PersonalFields = {field::PersonName, field::Age, field::Place,
                                                        field::Comment};

// How a personal text is stored: an empty text becomes "-", and each space,
// CR or LF becomes "_" (the record has no room for blanks or line breaks).
std::string encodePersonalText(std::string_view typed);
// How a stored personal text is shown: every "_" as a space.
std::string displayPersonalText(std::string_view stored);
// What the editor's box starts with: as displayed, but the "-" that stands
// for an empty field gives an empty box.
std::string editablePersonalText(std::string_view stored);

// True when `text` holds a byte the record cannot carry: the separators
// "|", "*" and the backquote, "&", "#", "+", "<", ">" (the service refuses
// markup) or a control byte.
bool hasForbiddenPersonalCharacter(std::string_view text);

// The editor's messages: the warning for such a byte, a refused age, and
// the confirmation of a stored save.
inline constexpr int MsgForbiddenPersonalCharacters = 277;
inline constexpr int MsgAgeOutOfRange = 278;  // "%s" the two bounds
inline constexpr int MsgPersonalInfoSaved = 279;

// The age box takes whole years only, within these bounds; an empty box is
// "no age" (stored as "-").
inline constexpr int MinAge = 5;
inline constexpr int MaxAge = 120;
inline constexpr int AgeMaxDigits = 3;
// True for an empty text or decimal digits (nothing else, no sign) whose
// value lies within MinAge ... MaxAge.
bool ageAccepted(std::string_view typed);

}  // namespace qv::web
