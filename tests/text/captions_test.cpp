/*
 * Checks the table that pairs the designed Lithuanian captions of the program's windows with
 * English ones. Some tests walk the whole table and look its rows up in both directions, so a new
 * row is covered without touching them; others pin chosen texts. Window class, text and occurrence
 * number together pick a row, because one text may stand more than once in a window. No state
 * passes from one test to the next.
 */
#include "text/captions.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "text/cp1257.h"

namespace qv::text {
namespace {

TEST(Captions, TheSwitchableWindowsAreListed) {
  std::vector<std::string> names;
  for (const auto& w : captionWindows()) names.emplace_back(w.windowClass);
  const std::vector<std::string> expected = {"TForm1",  "TForm3",  "TForm4",  "TForm5",  "TForm6",
                                             "TForm7",  "TForm8",  "TForm9",  "TForm11", "TForm12",
                                             "TForm13", "TForm14", "TForm15", "TForm16", "TForm18"};
  // Vectors compare in order, so a window added, dropped or moved in the table needs the same
  // change in the list above.
  EXPECT_EQ(names, expected);
  for (const auto& w : captionWindows()) EXPECT_FALSE(w.rows.empty()) << w.windowClass;
  EXPECT_TRUE(captionsOf("TForm2").empty());
  EXPECT_TRUE(captionsOf("").empty());
}

TEST(Captions, EveryRowIsFilledAndFitsTheWireEncoding) {
  for (const auto& w : captionWindows()) {
    for (const auto& row : w.rows) {
      SCOPED_TRACE(std::string(w.windowClass) + ": " + std::string(row.lithuanian));
      EXPECT_FALSE(row.lithuanian.empty());
      EXPECT_FALSE(row.english.empty());
      // Valid UTF-8 made of characters every part of the system can carry.
      EXPECT_EQ(cp1257ToUtf8(utf8ToCp1257(row.lithuanian)), row.lithuanian);
      EXPECT_EQ(cp1257ToUtf8(utf8ToCp1257(row.english)), row.english);
    }
  }
}

// What a window does: remember each widget's designed text, switch to English,
// then back; every widget must end with its designed text again.
TEST(Captions, SwitchingToEnglishAndBackRestoresEveryDesignedText) {
  for (const auto& w : captionWindows()) {
    std::map<std::string_view, int> seen;  // occurrences of each designed text so far
    for (std::size_t i = 0; i < w.rows.size(); ++i) {
      const auto& row = w.rows[i];
      SCOPED_TRACE(std::string(w.windowClass) + ": " + std::string(row.lithuanian));
      // The map starts a new key at 0 and the post-increment returns the old count: the first row
      // with this text gets occurrence 0, the second gets 1.
      const int occurrence = seen[row.lithuanian]++;
      // A repeated text must lead to its own row, not to the first one that matches, so the result
      // is compared with the row's position.
      EXPECT_EQ(captionRow(w.windowClass, row.lithuanian, occurrence), static_cast<int>(i));
      const auto shown = captionFor(Language::English, w.windowClass, row.lithuanian, occurrence);
      EXPECT_EQ(shown, row.english);
      EXPECT_EQ(captionFor(Language::Lithuanian, w.windowClass, row.lithuanian, occurrence),
                row.lithuanian);
    }
  }
}

TEST(Captions, EnglishTextLeadsBackToItsDesignedText) {
  for (const auto& w : captionWindows()) {
    std::map<std::string_view, int> seen;  // occurrences of each English text so far
    for (const auto& row : w.rows) {
      SCOPED_TRACE(std::string(w.windowClass) + ": " + std::string(row.english));
      // Counted by English text here, unlike the test above: the reverse lookup numbers the
      // repeats of the text it is given.
      const int occurrence = seen[row.english]++;
      EXPECT_EQ(designedCaption(w.windowClass, row.english, occurrence), row.lithuanian);
    }
  }
  // Two designed texts share one English text: the occurrence tells them apart.
  EXPECT_EQ(designedCaption("TForm1", "Restart"), "Iš naujo");
  EXPECT_EQ(designedCaption("TForm1", "Restart", 1), "Is naujo");
  EXPECT_EQ(designedCaption("TForm14", "My tournaments", 1), "Mano rengiami turnyrai");
}

TEST(Captions, SameDesignedTextCanDifferByWindowOrControl) {
  // The same text has a different translation in these two windows, so a lookup by text alone
  // could not serve both.
  EXPECT_EQ(captionFor(Language::English, "TForm4", "Vardas:"), "Nickname:");
  EXPECT_EQ(captionFor(Language::English, "TForm7", "Vardas:"), "Name:");
  EXPECT_EQ(captionFor(Language::English, "TForm15", "Turnyro slaptažodis:", 0), "Tournament password:");
  // The second field needs a row of its own although the translation is the same; without it the
  // lookup would give back the Lithuanian text.
  EXPECT_EQ(captionFor(Language::English, "TForm15", "Turnyro slaptažodis:", 1), "Tournament password:");
  EXPECT_EQ(captionFor(Language::English, "TForm3", "Treniruotė", 1), "Practice");
  EXPECT_EQ(captionFor(Language::English, "TForm3", "Snukeris", 1), "Snooker");  // practice menu
}

// English captions are spelled right (the message texts are the program's own
// wording and are kept as they stand).
TEST(Captions, EnglishCaptionsCarryNoKnownMisspelling) {
  const std::string_view misspelt[] = {"innactive", "User HTTP", " i offer", " i refuse", "passord"};
  for (const auto& w : captionWindows())
    for (const auto& row : w.rows)
      for (std::string_view bad : misspelt)
        EXPECT_EQ(std::string_view(row.english).find(bad), std::string_view::npos) << w.windowClass << ": " << row.english;
  EXPECT_EQ(captionFor(Language::English, "TForm6", "Naudoti HTTP proxy serverį"), "Use HTTP proxy server");
  EXPECT_EQ(captionFor(Language::English, "TForm6", "Siūlo, nesutinka, siūlau, nesutinku"),
            "Offers, refuses, I offer, I refuse");
}

TEST(Captions, UnlistedTextsStayAsDesigned) {
  EXPECT_EQ(captionFor(Language::English, "TForm6", "Greitas piešimas(lėtiems komp.)"),
            "Greitas piešimas(lėtiems komp.)");
  EXPECT_EQ(captionFor(Language::English, "TForm1", "Quorvanta"), "Quorvanta");
  EXPECT_EQ(captionFor(Language::English, "TForm1", "OpenGl"), "OpenGl");
  EXPECT_EQ(captionFor(Language::English, "TForm99", "Išeiti"), "Išeiti");
  // Occurrences count from 0. One past the last match and a negative one both fall back to the
  // designed text.
  EXPECT_EQ(captionFor(Language::English, "TForm1", "Išeiti", 5), "Išeiti");
  EXPECT_EQ(captionFor(Language::English, "TForm1", "Išeiti", -1), "Išeiti");
  // The row lookup reports a miss as -1, while the text lookups return their input unchanged.
  EXPECT_EQ(captionRow("TForm1", "nothing like this"), -1);
  EXPECT_EQ(designedCaption("TForm1", "Not a caption"), "Not a caption");
}

TEST(Captions, WholeTableLookup) {
  // This overload takes no window and no occurrence.
  EXPECT_EQ(captionFor(Language::English, "Pulas-8"), "Pool-8");
  EXPECT_EQ(captionFor(Language::English, "Ignoruojamų sąrašas"), "Ignore list");
  EXPECT_EQ(captionFor(Language::Lithuanian, "Ignoruojamų sąrašas"), "Ignoruojamų sąrašas");
  // The space at the end belongs to the English caption, though the Lithuanian one has none.
  EXPECT_EQ(captionFor(Language::English, "Žaid. sk. komandoj"), "Players in team ");
  EXPECT_EQ(captionFor(Language::English, "Piešti vaizdą kas "), "Draw scene every ");
  EXPECT_EQ(captionFor(Language::English, "unknown"), "unknown");
}

}  // namespace
}  // namespace qv::text
