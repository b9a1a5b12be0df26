#pragma once
// Reply conventions of the web service: the markers and the helpers that cut
// record and list texts. Records are fields each ended by a backquote; lists
// are entries joined by "*" with sub-fields joined by "|".
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace qv::web {

inline constexpr std::string_view ReplySuccess = "PR0";     // check or action succeeded
inline constexpr std::string_view ReplyNoRecord = "PR1";    // no such player / tournament
inline constexpr std::string_view ReplyHostKnown = "hostas";  // registration refused for this computer
// Never sent by the service: the result a worker job carries when its request failed.
inline constexpr std::string_view JobFailed = "klaida:?";

// The service's own refusals all start with "klaida:"; the word after it says
// why (service/README.md). A refusal is the service's answer, not a lost
// connection, and is shown to the user as what it is.
inline constexpr std::string_view RefusalPrefix = "klaida:";
inline constexpr std::string_view RefusalTooManyFailures = "klaida:per_daug";  // lockout after wrong passwords
inline constexpr std::string_view RefusalOverloaded = "klaida:perkrauta";
inline constexpr std::string_view RefusalWrongPassword = "klaida:slaptazodis";
inline constexpr std::string_view RefusalBadName = "klaida:vardas";
inline constexpr std::string_view RefusalBadPassword = "klaida:netinkamas";
inline constexpr std::string_view RefusalNameTaken = "klaida:uzimtas";
inline constexpr std::string_view RefusalNotFound = "klaida:nerasta";
inline constexpr std::string_view RefusalInternal = "klaida:vidine";

inline constexpr int MsgTooManyFailures = 274;
inline constexpr int MsgServiceBusy = 275;
inline constexpr int MsgRequestRefused = 276;
// "busy; trying again in %s s (try %s of %s)": seconds, the coming try, the most tries.
inline constexpr int MsgServiceBusyRetrying = 287;

// A reply without the blanks and line ends around it.
std::string_view trimmedReply(std::string_view reply);
// True for a reply of the service that starts with "klaida:" (surrounding
// blanks ignored); the worker's own "klaida:?" is a failed request, not one.
bool isRefusal(std::string_view reply);
// The message that explains a refusal: the lockout, a busy service, a wrong
// password, the name and password rules, a taken name; any other refusal is
// "the server refused the request". Nothing for a reply that is no refusal,
// and nothing for "klaida:nerasta" (no such script) and "klaida:vidine" (the
// service failed): those are failures to reach the operation, and stay
// message 48.
std::optional<int> refusalMessage(std::string_view reply);

inline constexpr char FieldSeparator = '`';
inline constexpr char ListSeparator = '*';
inline constexpr char SubFieldSeparator = '|';

// Field k (1-based) of `text`: the text between the (k-1)-th and the k-th
// separator (or the end of the text). Empty fields count; k below 1 or past
// the end gives an empty text.
std::string_view fieldOf(std::string_view text, char separator, int k);

// The k-th (1-based) non-empty token between separators; empty when there is none.
std::string_view tokenOf(std::string_view text, char separator, int k);

// How many times `c` occurs in `text`.
std::size_t countOf(std::string_view text, char c);

}  // namespace qv::web
