/*
 * Checks the numbered message texts in both languages, the filling of their %s placeholders and
 * the choice of language. Lookups either name the language or use the process-wide one, which the
 * fixture saves and puts back around its tests. Message texts come out as Windows-1257 bytes, so
 * expected Lithuanian is converted from UTF-8 before it is compared. Some tests pin exact wording,
 * others walk the whole table for rules that new slots must keep too, and one switches the
 * language while threads read.
 */
#include "text/messages.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "text/cp1257.h"
#include "text/message_table.h"

namespace qv::text {
namespace {

// Restores the process-wide language so tests do not leak into each other.
class MessagesTest : public ::testing::Test {
 protected:
  // A test that changes the language must use this fixture; the plain TEST cases below do not
  // touch the setting.
  void SetUp() override { saved_ = language(); }
  void TearDown() override { setLanguage(saved_); }

 private:
  // A placeholder value: SetUp overwrites it before the test body runs.
  Language saved_ = Language::Lithuanian;
};

// Texts that other parts of the system store in files, compare or send; they
// must not drift. UTF-8 here, compared as Windows-1257.
struct Expected {
  // Slot number in the message table, counted from 0.
  int index;
  // Null in the English-only list below, whose loop must therefore not read it.
  const char* lithuanian;
  // Compared without conversion. That works because the text is plain ASCII, which has the same
  // bytes in UTF-8 and Windows-1257; an accented letter here would need utf8ToCp1257 in the test.
  const char* english;
};

// The comparison is byte for byte, so spaces, line breaks and spelling all count. Slots 14 and 28
// share one English text but differ in Lithuanian by a single letter, "ė" against "e", and slot
// 160 ends with two spaces.
const Expected ExactTexts[] = {
    {0, "Priešininkas padarė klaidą. Ar perleisti ėjimą priešininkui?",
     "Your opponent has fouled. Would you like give to him next turn?"},
    {2, "    Testuojama...", "    Testing..."},
    {3,
     "Per mažas ekranas. Norint žaisti reikia bent 1024x768 tašku rezoliucijos\nPadidinti galima "
     "Control panel -> display -> settings, screen area",
     "Your system screen area is too small. It must be at least 1024x768 points resolution in "
     "order to play this game. You can change your system resolution via Control panel -> "
     "display -> settings, screen area"},
    {4, "Failo quorvanta.update paleisti negalima", "You cannot launch \"quorvanta.update\""},
    {7, "* iš žaidimo: <", "* from game: <"},
    {9, " pabėgo, gali rašyti jam žinutes", " has escaped, you can write him/her a message"},
    {14, "* stebėtojas %s išėjo.", "* observer %s has left."},
    {15, "* pradėjai stebėti %s vs %s žaidimą(pokalbiai nematomi)",
     "* you are now observing %s vs %s game(chat is not visible)"},
    {19, "reitingų filtras nuo %s iki %s", "Rating filter: from %s to %s"},  // sent to the challenger
    {22, " nenori pasiūlymų(", " is ignoring offers("},
    {28, "* stebetojas %s išėjo.", "* observer %s has left."},
    {33, "* priešininkas %s išmestas (", "* your opponent %s was kicked ("},
    {48, "Http ryšio problema. Užduotas veiksmas neatliktas.",
     "Http connection problem. Requested task was not completed."},
    {54, "Žaidimas: pulas-8\n", "Game: pool-8\n"},
    {55, "Žaidimas: snukeris\n", "Game: snooker\n"},
    {56, "Laimėjo: ", "Winner: "},
    {57, "Laimėjo: lygiosios\n", "Winner: draw\n"},
    {58, "Laimėjo: žaidimas nebaigtas\n", "Winner: game not finished\n"},
    {59, "Laikas: ", "Time: "},
    {60, "Trukmė: ", "Duration: "},
    {61, "Ėjimų sk.: ", "Turns done: "},
    {62, "Atlikta smūgių:\n", "Hits done:\n"},
    {63, "-\nĮmušta rutulių:\n", "-\nBalls potted:\n"},
    {64, "-\nĮmušta rutulių per smūgį:\n", "-\nBalls potted per hit:\n"},
    {65, "-\nPadaryta klaidų:\n", "-\nFouls made:\n"},
    {66, "-\nPadaryta klaidų per smūgį:\n", "-\nFouls made per hit:\n"},
    {67, "-\nRutuliai atsimušė kartų į sieną:\n", "-\nBalls touched border:\n"},
    {68, "-\nRutuliai susidūrė tarpusavy kartų:\n", "-\nBalls touched each other:\n"},
    {69, "-----------------------------\npokalbio turinys:\n",
     "-----------------------------\nChat content:\n"},
    {72, "Blogas duomenų failas", "Corrupted data file"},
    {74, "du vienodi", "nickname collision"},
    {76, "* tavo ir priešininko reitingai nesikeis, nes buvo atlikta per mažai ėjimų",
     "* your and your opponent's ratings will not change because of too few turns made"},
    {82, "Quorvanta [treniruotė]", "Quorvanta [practice]"},
    {100, "ate", "bye"},
    {148, "per greit rašomos žinutės...", "flooding..."},
    {150, "Siūlau aš", "My offers"},
    {151, "Siūlo man", "Offers to me"},
    {155, "neveiklumas", "inactivity"},
    {158, "* siūlau %s žaisti", "* offering %s to play"},
    {160, "* atsiimu pasiūlyma iš  ", "* taking back offer from  "},
    {169, "Blogas slaptažodis arba neegzistuojantis žaidėjas", "Wrong password or not existing user"},
    {182, "Duomenų skaitymo klaida. Failas tikriausiai sugadintas",
     "Data reading error. File is probably corrupted"},
    {269, " pridėtas į ignoruojamų sąrašą", " added to ignore list"},
    {271, "* žaidėjų ignoravimas įjungtas", "* players ignoring is now turned on"},
};

// English only where the Lithuanian is ours to word.
const Expected ExactEnglish[] = {
    {52, nullptr, "* Round %s has begun. Your opponent is: \n"},
    {70, nullptr, "uploading game..."},
    {71, nullptr, "Game statistics"},
    {87, nullptr, "objective ball:"},
    {101, nullptr,
     "Configuration file is corrupted. The values will be set to default. If program was updated "
     "you may find your login nickname in file \"login.txt\"; the password stays in the password store"},
    {105, nullptr,
     "New version %s of Quorvanta is available (current is %s). In order to play, update is "
     "NECESSARY.\nWhat's new in this version:\n\n%s\n\nDo you want to update program now?"},
    {114, nullptr, "Warning"},
    {118, nullptr, "&Yes"},
    {175, nullptr, "You may register only once. You can delete your old nickname and register again"},
    {176, nullptr, "Registration"},
    {177, nullptr, "New player was successfully registered"},
    {178, nullptr, "Such player is already registered"},
    {196, nullptr, "Version "},
    {221, nullptr, " Receiving tournaments..."},
    {272, nullptr, "* players ignoring is now turned off"},
};

TEST_F(MessagesTest, StoredAndComparedTextsAreExact) {
  for (const auto& e : ExactTexts) {
    SCOPED_TRACE(e.index);
    // The template is the raw text with its %s still in place, so the expected strings carry them
    // too.
    EXPECT_EQ(messageTemplate(Language::Lithuanian, e.index), utf8ToCp1257(e.lithuanian));
    EXPECT_EQ(messageTemplate(Language::English, e.index), e.english);
  }
  for (const auto& e : ExactEnglish) {
    SCOPED_TRACE(e.index);
    // The Lithuanian member is null here, and building a string from it would be undefined
    // behaviour.
    EXPECT_EQ(messageTemplate(Language::English, e.index), e.english);
  }
}

TEST_F(MessagesTest, LithuanianIsReturnedAsWindows1257Bytes) {
  // "Žaidimas" starts with Ž = 0xDE in Windows-1257, one byte, not UTF-8's two.
  const std::string text = messageIn(Language::Lithuanian, 54);
  // Stops the test before text[0] is read from an empty string.
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(static_cast<unsigned char>(text[0]), 0xDE);
  // The literal has 19 bytes in UTF-8, two of them for Ž, and the converted text has 18.
  EXPECT_EQ(text.size(), std::string_view("Žaidimas: pulas-8\n").size() - 1);
}

TEST_F(MessagesTest, EverySlotIsFilledFittingAndConsistent) {
  for (int i = 0; i < MessageCount; ++i) {
    SCOPED_TRACE(i);
    const auto lt = messageTemplate(Language::Lithuanian, i);
    const auto en = messageTemplate(Language::English, i);
    EXPECT_FALSE(lt.empty());
    EXPECT_FALSE(en.empty());
    // The limit applies to the converted bytes, so an accented Lithuanian letter counts as one.
    EXPECT_LE(lt.size(), MaxMessageBytes);
    EXPECT_LE(en.size(), MaxMessageBytes);
    // Callers pass the same arguments whatever the language. A translation with fewer placeholders
    // would drop one of them, and one with more would show a gap.
    EXPECT_EQ(placeholderCount(lt), placeholderCount(en));
    EXPECT_LE(placeholderCount(en), 5);
    // Nothing of the written text was lost on the way to Windows-1257.
    const auto& row = detail::MessageTableUtf8[static_cast<std::size_t>(i)];
    // A character outside Windows-1257 would have turned into "?" and would come back as "?", so
    // it would not match the table's own text.
    EXPECT_EQ(cp1257ToUtf8(lt), row.lithuanian);
    EXPECT_EQ(cp1257ToUtf8(en), row.english);
  }
}

TEST_F(MessagesTest, EveryLithuanianSlotIsTranslated) {
  // A Lithuanian text identical to the English one is a forgotten translation.
  for (int i = 0; i < MessageCount; ++i) {
    SCOPED_TRACE(i);
    // This holds for the whole table, so a new slot whose wording happens to be the same in both
    // languages fails here as well.
    EXPECT_NE(messageTemplate(Language::Lithuanian, i), messageTemplate(Language::English, i));
  }
}

TEST_F(MessagesTest, IndexOutOfRangeGivesEmptyText) {
  // MessageCount is the first index past the end. The smallest int is written as a subtraction
  // because 2147483648 does not fit an int, and the braced list needs one common type.
  for (const int index : {-1, MessageCount, 499, 999, 1000, -2147483647 - 1, 2147483647}) {
    SCOPED_TRACE(index);
    EXPECT_EQ(messageIn(Language::English, index, {"a", "b"}), "");
    EXPECT_EQ(messageTemplate(Language::Lithuanian, index), "");
    EXPECT_EQ(message(index), "");
  }
}

TEST(FillPlaceholders, FillsInOrderAndNeverRescansArguments) {
  struct Case {
    std::string_view text;
    std::vector<std::string_view> args;
    std::string expected;
  };
  // Only "%s" is a placeholder; other percent signs are copied as they stand. So "%%s" is not an
  // escape: the first "%" is copied, then "%s" is filled, giving "%X". Missing arguments become
  // empty text and surplus ones are ignored. Filling "%s%s" with "%" and "s" yields "%s", which is
  // not filled again.
  const Case cases[] = {
      {"no placeholders", {}, "no placeholders"},
      {"no placeholders", {"ignored"}, "no placeholders"},
      {"%s vs %s", {"A", "B"}, "A vs B"},
      {"%s vs %s", {"A"}, "A vs "},
      {"%s vs %s", {}, " vs "},
      {"%s vs %s", {"A", "B", "C", "D"}, "A vs B"},
      {"%s", {"%s"}, "%s"},
      {"%s and %s", {"%s", "x"}, "%s and x"},
      {"[%s]", {"100%"}, "[100%]"},
      {"[%s]", {"%d %n %x %%"}, "[%d %n %x %%]"},
      {"%s%s", {"%", "s"}, "%s"},
      {"50% off %s", {"now"}, "50% off now"},
      {"%%s", {"X"}, "%X"},
      {"%", {"X"}, "%"},
      {"ends with %", {}, "ends with %"},
      {"%s-%s-%s-%s-%s", {"1", "2", "3", "4", "5"}, "1-2-3-4-5"},
      {"%s-%s-%s-%s-%s", {"1", "2", "3", "4", "5", "6", "7"}, "1-2-3-4-5"},
      {"%s%s%s%s%s%s%s", {"a", "b", "c", "d", "e", "f", "g"}, "abcdefg"},
      {"%s", {std::string_view("a\0b", 3)}, std::string("a\0b", 3)},
      {"", {"x"}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text));
    EXPECT_EQ(fillPlaceholders(c.text, c.args), c.expected);
  }
}

TEST_F(MessagesTest, LookupFillsMessagePlaceholders) {
  EXPECT_EQ(messageIn(Language::English, 15, {"Jonas^1500", "Petras^1600"}),
            "* you are now observing Jonas^1500 vs Petras^1600 game(chat is not visible)");
  // The missing second argument leaves two spaces between "vs" and "game".
  EXPECT_EQ(messageIn(Language::English, 15, {"Jonas^1500"}),
            "* you are now observing Jonas^1500 vs  game(chat is not visible)");
  // Percent signs in a nickname must come through literally and must not use up further arguments.
  EXPECT_EQ(messageIn(Language::English, 14, {"100%s%s^1500"}), "* observer 100%s%s^1500 has left.");
  EXPECT_EQ(messageIn(Language::Lithuanian, 19, {"1200", "1800"}),
            utf8ToCp1257("reitingų filtras nuo 1200 iki 1800"));
  // The template has three placeholders, so the last two of the five arguments are dropped.
  EXPECT_EQ(messageIn(Language::English, 105, {"1.23", "1.22", "faster", "surplus", "args"}),
            "New version 1.23 of Quorvanta is available (current is 1.22). In order to play, update "
            "is NECESSARY.\nWhat's new in this version:\n\nfaster\n\nDo you want to update program "
            "now?");
  // The argument is Windows-1257 and goes in untouched.
  const std::string nick = utf8ToCp1257("Žygis");
  // The conversion works character by character, so converting the finished sentence gives the
  // same bytes as joining the converted name and template.
  EXPECT_EQ(messageIn(Language::Lithuanian, 158, {nick}), utf8ToCp1257("* siūlau Žygis žaisti"));
}

TEST_F(MessagesTest, LanguageSwitchWorksBothWays) {
  // The language is set explicitly before each group of checks, so the outcome does not depend on
  // what an earlier test or the process started with.
  setLanguage(Language::English);
  EXPECT_EQ(language(), Language::English);
  EXPECT_EQ(message(100), "bye");
  EXPECT_EQ(message(14, {"X"}), "* observer X has left.");

  setLanguage(Language::Lithuanian);
  EXPECT_EQ(language(), Language::Lithuanian);
  EXPECT_EQ(message(100), "ate");
  EXPECT_EQ(message(14, {"X"}), utf8ToCp1257("* stebėtojas X išėjo."));

  // The second switch to English shows that returning to a language used before works as well.
  setLanguage(Language::English);
  EXPECT_EQ(message(72), "Corrupted data file");
}

TEST_F(MessagesTest, ConcurrentLookupsWhileSwitching) {
  // Worker threads look texts up while the user switches; every result must be
  // one of the two whole texts, never a mix or a crash.
  const std::string lt = messageIn(Language::Lithuanian, 15, {"a", "b"});
  const std::string en = messageIn(Language::English, 15, {"a", "b"});
  // Atomic because three threads may write it. It goes from false to true and is not reset, so a
  // single wrong text among the 6000 lookups is enough to fail the test.
  std::atomic<bool> bad{false};
  std::vector<std::thread> workers;
  for (int t = 0; t < 3; ++t) {
    // The lambda captures by reference, so the reference texts and the flag must outlive the
    // threads; the joins below ensure that.
    workers.emplace_back([&] {
      for (int i = 0; i < 2000; ++i) {
        const std::string text = message(15, {"a", "b"});
        if (text != lt && text != en) bad = true;
      }
    });
  }
  // Runs in the test's own thread while the workers read. The last pass, i = 1999, is odd and
  // leaves Lithuanian set; TearDown then restores the saved language.
  for (int i = 0; i < 2000; ++i) setLanguage(i % 2 == 0 ? Language::English : Language::Lithuanian);
  // Joining comes before the flag is checked, so late results count. It is also required:
  // destroying a thread that is still joinable ends the program.
  for (auto& w : workers) w.join();
  EXPECT_FALSE(bad);
}

TEST(LanguageChoice, FromStoredCodeAndFromCountry) {
  EXPECT_EQ(languageFromCode(0), Language::Lithuanian);
  EXPECT_EQ(languageFromCode(1), Language::English);
  // An unknown stored code gives no language rather than a default, which leaves the fallback to
  // the caller.
  EXPECT_EQ(languageFromCode(2), std::nullopt);
  EXPECT_EQ(languageFromCode(-1), std::nullopt);

  // Letter case does not matter in the country name.
  for (const char* country : {"Lithuania", "lithuania", "LITHUANIA", "LiThUaNiA"}) {
    EXPECT_EQ(languageForCountry(country), Language::Lithuanian) << country;
  }
  // The whole name must match: a space at the end, a longer word or the country's own name for
  // itself selects English, as does an empty string.
  for (const char* country : {"Latvia", "", "Lithuania ", "Lithuanian", "Lietuva", "United Kingdom"}) {
    EXPECT_EQ(languageForCountry(country), Language::English) << country;
  }
}

}  // namespace
}  // namespace qv::text
