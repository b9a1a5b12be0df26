#pragma once
// Reply conventions of the web service: the markers and the helpers that cut
// record and list texts. Records are fields each ended by a backquote; lists
// are entries joined by "*" with sub-fields joined by "|".
#include <cstddef>
#include <string>
#include <string_view>

namespace qv::web {

inline constexpr std::string_view ReplySuccess = "PR0";     // check or action succeeded
inline constexpr std::string_view ReplyNoRecord = "PR1";    // no such player / tournament
inline constexpr std::string_view ReplyHostKnown = "hostas";  // registration refused for this computer
// Never sent by the service: the result a worker job carries when its request failed.
inline constexpr std::string_view JobFailed = "klaida:?";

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
