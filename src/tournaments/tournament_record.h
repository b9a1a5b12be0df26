// A tournament as the service describes it: the 20-field record, the list
// reply (id | bracket text | record per entry) and the record's display
// rules. Pure: no Qt, no I/O. Every text is Windows-1257 bytes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qv::trn {

// Record field numbers (1-based, as the service numbers them).
namespace field {
inline constexpr int Title = 1;
inline constexpr int Comment = 2;
inline constexpr int Teams = 3;
inline constexpr int PlayersPerTeam = 4;
inline constexpr int Password = 5;  // "a" none; the service shows "#" for "one is set"
inline constexpr int Seeding = 6;
inline constexpr int Pairing = 7;
inline constexpr int StartTime = 8;
inline constexpr int Unused9 = 9;
inline constexpr int Status = 10;
inline constexpr int RatingFilter = 11;
inline constexpr int WinsNeeded = 12;
inline constexpr int Selection = 13;
inline constexpr int Decider = 14;
inline constexpr int Round = 15;
inline constexpr int RoundSeconds = 16;
inline constexpr int StartConditions = 17;
inline constexpr int Organiser = 18;
inline constexpr int RoundStart = 19;
inline constexpr int Created = 20;
inline constexpr int Count = 20;
}  // namespace field

// The record's field-5 value the service sends in place of a stored password.
inline constexpr std::string_view PasswordHidden = "#";
inline constexpr std::string_view NoPassword = "a";

enum class Status { Registration = 1, Started = 2, Finished = 3 };

class TournamentRecord {
 public:
  TournamentRecord() = default;
  // Fields separated by "`" (a trailing "`" is allowed and ignored).
  static TournamentRecord parse(std::string_view text);
  // Exactly the fields held, joined by "`".
  std::string text() const;

  // Field k (1-based); empty when missing.
  const std::string& field(int k) const;
  void setField(int k, std::string value);  // grows the record as needed
  std::size_t size() const { return fields_.size(); }

  // Decimal fields; `fallback` when missing or not a number.
  int number(int k, int fallback = 0) const;
  int teams() const { return number(field::Teams); }
  int playersPerTeam() const { return number(field::PlayersPerTeam, 1); }
  int status() const { return number(field::Status); }
  int round() const { return number(field::Round); }
  int winsNeeded() const { return number(field::WinsNeeded, 1); }
  int pairing() const { return number(field::Pairing, 1); }

 private:
  std::vector<std::string> fields_;
};

// One entry of a list reply.
struct ListEntry {
  std::string id;
  std::string bracket;  // BracketText (bracket_text.h)
  TournamentRecord record;
};

// The entries of a list (or participation) reply: countOf(reply, '*')
// entries, each tokenOf(reply, '*', k) split at "|"; a missing token (empty
// entries, text after the last "*") ends the list.
std::vector<ListEntry> parseListReply(std::string_view reply);

// The six numbers "y-m-d-h-m-s" (fifth character "-") shown as
// "y.mm.dd; hh:mm:ss" (two digits each, like the service's creation time); a
// text whose fifth character is "." split at "_" and shown as part 1, a blank,
// part 2; anything else (also not six numbers, or no "_") as it is.
std::string displayDate(std::string_view stored);

// `tournamentChecksum`: the sum over the bytes of `text` taken as signed
// 8-bit values, plus 3 per byte.
long tournamentChecksum(std::string_view text);
// The text with every bracketed part "(...)" removed: what the change
// detection and "atnaujtrn:" compare. Nested parts go whole; an unclosed "("
// removes the rest, a lone ")" stays.
std::string withoutBracketedParts(std::string_view text);

}  // namespace qv::trn
