// The tournament record, the list reply and the record's display rules.
#include <gtest/gtest.h>

#include <string>

#include "tournaments/tournament_record.h"

namespace qv::trn {
namespace {

TEST(TournamentRecord, ReadsFieldsWithOrWithoutTrailingSeparator) {
  // Fields count from 1. A final separator closes the last field and opens no new one, so both
  // texts have four fields, and text() writes none at the end.
  for (const char* text : {"Cup`-`8`2", "Cup`-`8`2`"}) {
    const TournamentRecord record = TournamentRecord::parse(text);
    ASSERT_EQ(record.size(), 4u) << text;
    EXPECT_EQ(record.field(field::Title), "Cup");
    EXPECT_EQ(record.teams(), 8);
    EXPECT_EQ(record.playersPerTeam(), 2);
    EXPECT_EQ(record.text(), "Cup`-`8`2");
  }
  // An empty field in the middle still counts; otherwise "c" would move from field 3 to field 2.
  const TournamentRecord withEmpty = TournamentRecord::parse("a``c`");
  EXPECT_EQ(withEmpty.size(), 3u);
  EXPECT_EQ(withEmpty.field(2), "");
  EXPECT_EQ(withEmpty.field(3), "c");
  EXPECT_EQ(TournamentRecord::parse("").size(), 0u);
}

TEST(TournamentRecord, MissingOrBadFieldsReadEmptyOrFallback) {
  // A getter falls back when its field is missing, empty or not a number as a whole: "x" gives 0
  // teams, and "12x" is not read as 12.
  const TournamentRecord record = TournamentRecord::parse("t`c`x`` ");
  EXPECT_EQ(record.field(0), "");
  EXPECT_EQ(record.field(21), "");
  EXPECT_EQ(record.teams(), 0);           // "x"
  EXPECT_EQ(record.playersPerTeam(), 1);  // empty
  EXPECT_EQ(record.number(5, -7), -7);    // " "
  EXPECT_EQ(record.winsNeeded(), 1);      // missing
  EXPECT_EQ(record.pairing(), 1);         // missing
  EXPECT_EQ(record.number(3, 9), 9);
  EXPECT_EQ(TournamentRecord::parse("1`2`12x").number(3, 4), 4);  // no trailing garbage
}

TEST(TournamentRecord, SetFieldGrowsTheRecord) {
  TournamentRecord record;
  // Status is field 10, so nine empty fields are added before it and show up as nine separators.
  // Field 0 does not exist, and setting it changes nothing.
  record.setField(field::Status, "2");
  record.setField(0, "ignored");
  EXPECT_EQ(record.size(), 10u);
  EXPECT_EQ(record.status(), 2);
  EXPECT_EQ(record.text(), "`````````2");
  record.setField(field::Title, "Cup");
  EXPECT_EQ(TournamentRecord::parse(record.text()).field(field::Title), "Cup");
}

TEST(ListReply, SplitsEntriesAtStarsAndFieldsAtBars) {
  // The star ends an entry, bars split it into id, bracket and record, and backquotes split the
  // record.
  const auto entries = parseListReply("12|,A(3):`ann^1500(0)|Cup`-`4`*7|,???|Old`c`8`*");
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].id, "12");
  EXPECT_EQ(entries[0].bracket, ",A(3):`ann^1500(0)");
  EXPECT_EQ(entries[0].record.teams(), 4);
  EXPECT_EQ(entries[1].id, "7");
  EXPECT_EQ(entries[1].record.field(field::Comment), "c");
}

TEST(ListReply, OddRepliesGiveFewerEntriesNotGarbage) {
  // A code such as PR1 contains no star, so it yields no entries.
  EXPECT_TRUE(parseListReply("").empty());
  EXPECT_TRUE(parseListReply("PR1").empty());
  EXPECT_TRUE(parseListReply("***").empty());
  // Text after the last "*" is no entry; an entry without bars is an id alone.
  const auto entries = parseListReply("5*6|b");
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].id, "5");
  EXPECT_EQ(entries[0].bracket, "");
  EXPECT_EQ(entries[0].record.size(), 0u);
  // Empty entries between stars are skipped, not read as tournaments with no id.
  EXPECT_EQ(parseListReply("*4|b|r*").size(), 1u);
}

TEST(DisplayDate, FollowsTheStoredForm) {
  // The dashed form is rearranged and padded only if it has exactly six numbers. Otherwise the
  // text stays as it is, apart from an underscore that becomes a blank.
  const struct {
    const char* stored;
    const char* shown;
  } cases[] = {
      {"2026-12-17-21-5-0", "2026.12.17; 21:05:00"},
      {"2026-1-5-9-3-7", "2026.01.05; 09:03:07"},
      {"2026.12.17_20:00:01", "2026.12.17 20:00:01"},
      {"2026.12.17; 20:00:01", "2026.12.17; 20:00:01"},  // the service's creation time
      {"0", "0"},
      {"", ""},
      {"2026-12-17", "2026-12-17"},            // not six numbers
      {"2026-12-17-21-x-0", "2026-12-17-21-x-0"},
      {"2026-12-17-21-5-0-1", "2026-12-17-21-5-0-1"},
  };
  for (const auto& c : cases) EXPECT_EQ(displayDate(c.stored), c.shown) << c.stored;
}

TEST(TournamentChecksum, SumsSignedBytesPlusThreeEach) {
  EXPECT_EQ(tournamentChecksum(""), 0);
  EXPECT_EQ(tournamentChecksum("A"), 68);
  EXPECT_EQ(tournamentChecksum("AB"), 68 + 69);
  // Windows-1257 letters above 0x7F count as negative bytes.
  EXPECT_EQ(tournamentChecksum("\xE0"), -32 + 3);
}

TEST(WithoutBracketedParts, DropsEveryBracketedPart) {
  // Nesting is counted: in "a(b(c)d)e", stopping at the first closing bracket would leave "ad)e".
  // An unclosed bracket drops the rest of the text, and a stray closing one stays.
  const struct {
    const char* text;
    const char* expected;
  } cases[] = {
      {",A(3):`ann^1500(12);1-0", ",A:`ann^1500;1-0"},
      {"a(b(c)d)e", "ae"},
      {"x)y", "x)y"},
      {"a(b", "a"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(withoutBracketedParts(c.text), c.expected) << c.text;
}

}  // namespace
}  // namespace qv::trn
