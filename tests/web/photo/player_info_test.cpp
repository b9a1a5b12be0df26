// What the information window shows for a record, how the editor's texts are
// stored and shown back, and the photo store request.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/cp1257.h"
#include "text/messages.h"
#include "web/player_info.h"
#include "web/request_check.h"
#include "web/request_forms.h"

namespace qv::web {
namespace {

// Starts from the parsed template, so a test names just the fields it needs and the others keep
// the template's values. The key is the field's position in the record; value() throws if the
// template itself does not parse.
PlayerRecord recordWith(std::initializer_list<std::pair<int, std::string>> fields) {
  PlayerRecord record = parsePlayerRecord(playerRecordTemplate()).record.value();
  for (const auto& [k, value] : fields) record.at(k) = value;
  return record;
}

// The win percentage is won / (won + lost), so 2-1 gives 66.667%, and the balance is divided by
// the same number of games: -10 over 7 games is -1.429. With no games both show dashes. Accuracy
// divides by at least 1, so 0-0 gives 0.000 and 5-0 gives 5.000 instead of a division by zero.
TEST(PlayerInfoViewTest, RatiosFromTheCounts) {
  struct Case {
    std::string wonLost, balance, pottedShots;
    std::string winPercent, balancePerGame, accuracy;
  };
  const std::vector<Case> cases = {
      {"0-0", "0", "0-0", "------", "------", "0.000"},
      {"2-1", "-3", "3-12", "66.667%", "-1.000", "0.250"},
      {"1-0", "5", "5-0", "100.000%", "5.000", "5.000"},  // no shots counts as one
      {"0-7", "-10", "1-3", "0.000%", "-1.429", "0.333"},
      {"x", "y", "", "------", "------", "0.000"},  // unreadable counts as none
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.wonLost + " " + c.balance + " " + c.pottedShots);
    const PlayerInfoView view = playerInfoView(
        recordWith({{field::WonLost, c.wonLost}, {field::Balance, c.balance}, {field::PottedShots, c.pottedShots}}));
    EXPECT_EQ(view.winPercent, c.winPercent);
    EXPECT_EQ(view.balancePerGame, c.balancePerGame);
    EXPECT_EQ(view.accuracy, c.accuracy);
    EXPECT_EQ(view.wonLost, c.wonLost);
    EXPECT_EQ(view.pottedShots, c.pottedShots);
  }
}

// A stored streak of wins begins with "[" and is shown with "+"; a streak of losses already has
// its "-" and passes unchanged. Each "_" is shown as one blank, so double and trailing ones keep
// their number.
TEST(PlayerInfoViewTest, TextFieldsAsShown) {
  const PlayerInfoView fresh = playerInfoView(recordWith({}));
  EXPECT_EQ(fresh.rating, "1500");
  EXPECT_EQ(fresh.streak, "+0");
  EXPECT_EQ(fresh.lastGame, "------");
  EXPECT_EQ(fresh.tournamentWonLost, "-");
  EXPECT_EQ(fresh.tournamentsWon, "-");
  EXPECT_EQ(fresh.personName, "-");
  EXPECT_FALSE(fresh.photoPresent);

  const PlayerInfoView view = playerInfoView(recordWith({{field::Streak, "[3"},
                                                         {field::RegistrationDate, "2026.01.02"},
                                                         {field::TournamentWonLost, "4-2"},
                                                         {field::TournamentsWon, "1"},
                                                         {field::PersonName, "Jonas_Jonaitis"},
                                                         {field::Comment, "labas__rytas_"},
                                                         {field::PhotoFlag, "1"}}));
  EXPECT_EQ(view.streak, "+3");
  EXPECT_EQ(view.registration, "2026.01.02");
  EXPECT_EQ(view.tournamentWonLost, "4-2");
  EXPECT_EQ(view.tournamentsWon, "1");
  EXPECT_EQ(view.personName, "Jonas Jonaitis");
  EXPECT_EQ(view.comment, "labas  rytas ");
  EXPECT_TRUE(view.photoPresent);
  EXPECT_EQ(playerInfoView(recordWith({{field::Streak, "-2"}})).streak, "-2");
}

// Storing loses detail: a blank, CR and LF each become one "_", which comes back as a blank, so a
// CR LF returns as two blanks. Empty text is stored as "-"; the window shows that mark, while the
// editor gets an empty field.
TEST(PersonalTextTest, StoredWithoutBlanksAndShownBack) {
  struct Case {
    std::string typed, stored, shown, editable;
  };
  const std::vector<Case> cases = {
      {"", "-", "-", ""},
      {"Jonas", "Jonas", "Jonas", "Jonas"},
      {"pirma eilute\nantra", "pirma_eilute_antra", "pirma eilute antra", "pirma eilute antra"},
      {"a\r\nb", "a__b", "a  b", "a  b"},
      {" ", "_", " ", " "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    EXPECT_EQ(encodePersonalText(c.typed), c.stored);
    EXPECT_EQ(displayPersonalText(c.stored), c.shown);
    EXPECT_EQ(editablePersonalText(c.stored), c.editable);
  }
}

// The backtick ends a field in the stored record, so one typed into a text would shift the fields
// after it. Control characters are refused too.
TEST(PersonalTextTest, ForbiddenCharacters) {
  for (const char* bad : {"a|b", "a*b", "a`b", "a&b", "a#b", "a+b", "a<b", "a>b", "a\tb", "a\x01", "a\x7F"}) {
    SCOPED_TRACE(bad);
    EXPECT_TRUE(hasForbiddenPersonalCharacter(bad));
  }
  // Letters of the code page, punctuation and what the query encoding carries.
  for (const char* good : {"Jonas", "25 m.", "\xE0\xE8\xE6\xEB (Kaunas)", "100%", "a=b?c;d,e", "-", "a_b"}) {
    SCOPED_TRACE(good);
    // Letters of the code page lie above 0x7F and are negative where char is signed, so a plain
    // comparison with the blank would take them for control characters.
    EXPECT_FALSE(hasForbiddenPersonalCharacter(good));
  }
  // The warning is a numbered message, so it follows the interface language.
  EXPECT_EQ(text::messageIn(text::Language::Lithuanian, MsgForbiddenPersonalCharacters),
            text::utf8ToCp1257("Laukuose yra neleistinų simbolių(|*`#&<+), duomenys neatnaujinti."));
  EXPECT_EQ(text::messageIn(text::Language::English, MsgForbiddenPersonalCharacters),
            "The fields contain characters that are not allowed (|*`#&<+); the data was not updated.");
}

// Both bounds, 5 and 120, are accepted. Leading zeros pass within three characters, so "007"
// counts as 7 but "0120" fails although its value is 120. The row of twenty nines does not fit 64
// bits and has to be refused, not wrapped into the range.
TEST(PersonalTextTest, AgeIsWholeYearsWithinTheBounds) {
  struct Case {
    std::string_view typed;
    bool accepted;
  };
  const Case cases[] = {
      {"", true},     // no age given
      {"5", true},    {"42", true},   {"120", true},  {"007", true},
      {"4", false},   {"0", false},   {"121", false}, {"999", false}, {"0120", false},
      {"abc", false}, {"4a", false},  {"-5", false},  {"+5", false},  {" 5", false},
      {"5.5", false}, {"1e2", false}, {"99999999999999999999", false},
  };
  for (const Case& c : cases) EXPECT_EQ(ageAccepted(c.typed), c.accepted) << c.typed;
  EXPECT_EQ(text::messageIn(text::Language::English, MsgAgeOutOfRange, {"5", "120"}),
            "Age must be a number from 5 to 120.");
}

// The name ends at "^"; a nick without one is the name as a whole, brackets and dash included.
// Both photo bounds, 1000 and 52000, are accepted.
TEST(PlayerInfoTest, NameFromNickAndPhotoBounds) {
  EXPECT_EQ(playerNameOf("Jonas^1500_"), "Jonas");
  EXPECT_EQ(playerNameOf("Jonas^1500"), "Jonas");
  EXPECT_EQ(playerNameOf("Jonas"), "Jonas");
  EXPECT_EQ(playerNameOf("[x]-y"), "[x]-y");
  EXPECT_FALSE(photoSizeAccepted(999));
  EXPECT_TRUE(photoSizeAccepted(1000));
  EXPECT_TRUE(photoSizeAccepted(52000));
  EXPECT_FALSE(photoSizeAccepted(52001));
}

TEST(PhotoQueryTest, StoreAndDeleteCarryUserPasswordAndCheck) {
  const std::string name = "Jo[n]";
  const std::string password = "p w+&";
  // The check is computed from the raw name and password and escaped only for the URL. Escaping
  // matters there: a bare "&" would end the parameter, and a bare "+" can be read as a blank.
  const std::string check = requestCheckText(requestCheck(name, password));
  const std::string tail = "&user=Jo%5Bn%5D&p=p%20w%2B%26&crc=" + percentEncode(check);
  EXPECT_EQ(photoStoreQuery(name, password), "a=rasyti" + tail);
  EXPECT_EQ(photoDeleteQuery(name, password), "a=trinti" + tail);
}

}  // namespace
}  // namespace qv::web
