// The pure parts of the service: request parsing, record helpers, rules,
// requestCheck, configuration and reply texts.
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "core/config.h"
#include "core/fair_slots.h"
#include "core/player_record.h"
#include "core/query.h"
#include "core/service_core.h"
#include "memory_ports.h"
#include "web/request_check.h"
#include "web/request_forms.h"
#include "web/site_links.h"

namespace qv::service {
namespace {

// The check starts at 7919 and takes each byte in turn as value * 31 + byte, so the order of the
// bytes counts and an empty text gives the bare start value. For "a" that is 245489 + 97 = 245586,
// and for "ab" 245586 * 31 + 98 = 7613264. Client and service must agree on this number, so a
// change to the constants, the signedness or the wrap breaks requests between them.
TEST(RequestCheck, IsTheSignedByteSumOverNamePasswordAndRecord) {
  // Worked by hand: ((7919 * 31 + 'a') * 31 + 'b') with 'a' = 97, 'b' = 98.
  EXPECT_EQ(web::requestCheckOf(""), 7919);
  EXPECT_EQ(web::requestCheckOf("a"), 7919 * 31 + 97);
  EXPECT_EQ(web::requestCheckOf("ab"), (7919 * 31 + 97) * 31 + 98);
  // Bytes above 0x7F count as negative: 0xFF is -1.
  EXPECT_EQ(web::requestCheckOf("\xFF"), 7919 * 31 - 1);
  // The parts are simply concatenated.
  EXPECT_EQ(web::requestCheck("Jonas", "pw", "1500`"), web::requestCheckOf("Jonaspw1500`"));
  // Long texts wrap around modulo 2^32 and can come out negative.
  EXPECT_EQ(web::requestCheckOf("Jonas"), -847263732);
  EXPECT_EQ(web::requestCheckOf("Kestutis"), -1987433517);
}

// The whole text must be one decimal number that fits 32 signed bits. The two limits themselves
// pass and the values one beyond them are refused rather than wrapped, so a check cannot match by
// overflow.
TEST(RequestCheck, ParsesOnlyDecimal32BitValues) {
  EXPECT_EQ(web::parseRequestCheck("0"), 0);
  EXPECT_EQ(web::parseRequestCheck("-2147483648"), INT32_MIN);
  EXPECT_EQ(web::parseRequestCheck("2147483647"), INT32_MAX);
  // The refused texts cover an empty value, a sign without digits, one past either limit, trailing
  // letters, a leading space, an explicit plus and a number far too long.
  for (const char* bad : {"", "-", "2147483648", "-2147483649", "12a", " 1", "+1", "99999999999"}) {
    EXPECT_FALSE(web::parseRequestCheck(bad)) << bad;
  }
  // The writer and the parser must be inverses, because the service compares the parsed number
  // with the one it computes itself.
  const std::int32_t value = web::requestCheckOf("round trip");
  EXPECT_EQ(web::parseRequestCheck(web::requestCheckText(value)), value);
}

TEST(Query, ReadsTheClientsQueriesByteForByte) {
  // The client joins its queries with the shared codec; whatever bytes it
  // puts into a value, the service reads exactly those back.
  std::string all;
  // All 256 byte values go into the name, the zero byte included, so the codec must work by length
  // and not stop at a terminator.
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  // The password holds the characters that have a meaning in a query: plus, space, ampersand,
  // equals and percent. Any of them left unescaped would split the value or change it on the way
  // back.
  const std::string password = "a+b &c=d%";
  const std::string query = web::writeQuery(all, password, "1500`x y+z&w`");
  const auto params = parseQuery(query);
  ASSERT_TRUE(params);
  EXPECT_EQ(*params->find("a"), "w");
  EXPECT_EQ(*params->find("l"), all);
  EXPECT_EQ(*params->find("p"), password);
  EXPECT_EQ(*params->find("i"), "1500`x y+z&w`");
  // The check is computed over the raw values, before escaping. The service must therefore decode
  // the query first and only then compare.
  EXPECT_EQ(*params->find("crc"), web::requestCheckText(web::requestCheck(all, password, "1500`x y+z&w`")));
  // A raw "+" from a form is a space; a malformed escape refuses the query.
  EXPECT_EQ(*parseQuery("a=r&l=Jo+nas")->find("l"), "Jo nas");
  // A percent sign needs two hex digits after it. The cases have none, one, two that are not hex
  // and the %u form; the last one has the broken escape in a parameter name instead of a value.
  for (const char* bad : {"a=r&l=%", "a=r&l=%4", "a=r&l=%zz", "a=r&l=%u0041", "a%=r"})
    EXPECT_FALSE(parseQuery(bad)) << bad;
}

// Empty pairs, as in "&&", are skipped, and a name without "=" gets an empty value. That differs
// from a missing name, for which find returns null, so callers can tell "given but empty" from
// "not given".
TEST(Query, ParsesPairsAndRefusesAmbiguity) {
  const auto query = parseQuery("a=w&l=Jonas&i=1500%601-0%60&&crc=-12&flag");
  ASSERT_TRUE(query);
  EXPECT_EQ(*query->find("a"), "w");
  EXPECT_EQ(*query->find("i"), "1500`1-0`");
  EXPECT_EQ(*query->find("crc"), "-12");
  EXPECT_EQ(*query->find("flag"), "");
  EXPECT_EQ(query->find("p"), nullptr);
  // An empty query is valid and simply holds no parameters; a refusal is reported by an empty
  // optional instead.
  EXPECT_TRUE(parseQuery(""));
  // A repeated name is refused because either value could be meant, and the check might then cover
  // one while the service uses the other. An empty name and broken escapes are refused as well.
  for (const char* bad : {"a=1&a=2", "=1", "a=%G0", "l=%"}) EXPECT_FALSE(parseQuery(bad)) << bad;
  std::string many;
  // The loop includes 32, so it builds 33 pairs, k0 to k32, which is more than a query may hold.
  for (int i = 0; i <= 32; ++i) many += "k" + std::to_string(i) + "=v&";
  EXPECT_FALSE(parseQuery(many));
}

// The path loses its leading slash, empty segments and "." segments, ".." removes the segment
// before it, and escapes are decoded. The query is split off but left encoded for parseQuery.
TEST(Query, NormalisesTheTargetPath) {
  struct Case {
    const char* target;
    const char* path;
    const char* query;
  };
  const Case cases[] = {
      {"/php-pool/php/pool.php?a=r&l=x", "php-pool/php/pool.php", "a=r&l=x"},
      {"/bendras/../html/exedydis.php?a=baitais", "html/exedydis.php", "a=baitais"},
      {"//php-pool/./foto//Jonas%5B1%5D.jpg", "php-pool/foto/Jonas[1].jpg", ""},
      {"/", "", ""},
  };
  for (const auto& c : cases) {
    const auto target = parseRequestTarget(c.target);
    ASSERT_TRUE(target) << c.target;
    EXPECT_EQ(target->path, c.path);
    EXPECT_EQ(target->query, c.query);
  }
  // In "/a/../../b" the first ".." cancels "a" and the second would climb above the root, which
  // refuses the whole target instead of stopping at the root. An encoded slash or zero byte is
  // refused too, since after decoding it would change what the path names.
  for (const char* bad : {"/../etc/passwd", "/a/../../b", "/foto/a%2Fb.jpg", "/a%00b", "/%zz"}) {
    EXPECT_FALSE(parseRequestTarget(bad)) << bad;
  }
}

// A record is 24 fields, each closed by a backquote, so the count of separators equals the count
// of fields. Empty fields hold their place: "a``c" has "c" as field 3. Skipping them would shift
// the fields that follow.
TEST(PlayerRecord, FieldHelpersCountEmptyFieldsAsTheClientDoes) {
  const std::string record = playerRecordTemplate();
  EXPECT_EQ(record, "1500`0-0`------`[0`data_cia`0-0`-`-`-`-`0`0`````````````");
  EXPECT_EQ(countOf(record, '`'), 24u);
  EXPECT_EQ(fieldOf(record, '`', 1), "1500");
  EXPECT_EQ(fieldOf(record, '`', 5), "data_cia");
  EXPECT_EQ(fieldOf(record, '`', 13), "");
  // A field number beyond the end gives the same empty text as an empty field, so a caller that
  // needs to know the difference has to count separators.
  EXPECT_EQ(fieldOf(record, '`', 99), "");
  EXPECT_EQ(fieldOf("a``c", '`', 3), "c");
  // Tokens are counted from the first star, unlike fields, where field 1 stands before the first
  // separator. Here token 1 is "1|x`", token 2 is "2|y`", and token 3 is the empty text between
  // the last two stars.
  EXPECT_EQ(tokenOf("*1|x`*2|y`**", '*', 2), "2|y`");
  EXPECT_EQ(tokenOf("*1|x`*2|y`**", '*', 3), "");
  const auto fields = splitRecord(record);
  ASSERT_TRUE(fields);
  EXPECT_EQ(fields->size(), 24u);
  // Splitting and joining must give back the same bytes, including the run of empty fields at the
  // end, or a record would change by being read and written.
  EXPECT_EQ(joinRecord(*fields), record);
}

TEST(PlayerRecord, RefusesRecordsThatWouldBreakRepliesOrPages) {
  EXPECT_FALSE(recordProblem(playerRecordTemplate()));
  // With "1500`x" before it, this tail brings the separators to 1 + 23 = 24, the valid count. The
  // cases with a bad character or an overlong field thus fail for that reason and not for their
  // number of fields.
  const std::string tail = std::string(23, '`');
  const std::string refused[] = {
      "1500" + tail,                     // no separator after the last field
      "1500`x`" + tail,                  // 25 fields
      "1500`" + std::string(22, '`'),    // 23 fields
      "abc`" + tail,                     // rating not a number
      "`" + tail,                        // empty rating
      "123456`" + tail,                  // rating too long
      "1500`a*b" + tail,
      "1500`a|b" + tail,
      "1500`a<b" + tail,
      "1500`a#b" + tail,
      "1500`a&b" + tail,
      "1500`a+b" + tail,
      "1500`a\tb" + tail,
      "1500`" + std::string(161, 'x') + tail,
  };
  for (const auto& record : refused) EXPECT_TRUE(recordProblem(record)) << record;
  // Quotes, brackets, semicolons and bytes above 0x7F are allowed in a field. The refused
  // characters are those that separate records and replies or have a meaning in pages and queries.
  EXPECT_FALSE(recordProblem("1500`Robert');_DROP_TABLE--\xE0" + tail));
}

TEST(PlayerRecord, NameAndPasswordRules) {
  for (const char* good : {"abc", "Jonas", "a-b", "[x]", "{x}", "a\\b", "x_y", "abcdefghijklmnop", "Z9"}) {
    // The expected result is computed from the length because the list deliberately ends with
    // "Z9", which has permitted characters but is shorter than the minimum of three.
    EXPECT_EQ(isValidPlayerName(good), std::string_view(good).size() >= 3) << good;
  }
  // These fail on one rule each: too short, starting with a digit or a dash, ending in an
  // underscore, 17 characters where 16 still pass, a forbidden character, or bytes outside ASCII.
  // An underscore inside a name, as in "x_y", is fine.
  for (const char* bad : {"ab", "1abc", "-abc", "abc_", "abcdefghijklmnopq", "a b", "a'b", "a;b", "\xE0\xE0\xE0"}) {
    EXPECT_FALSE(isValidPlayerName(bad)) << bad;
  }
  EXPECT_TRUE(isValidPassword("p"));
  // Passwords are freer than names: a space and a byte above 0x7F are accepted, and one character
  // is enough.
  EXPECT_TRUE(isValidPassword("slapta\xFE odis"));
  for (const char* bad : {"", "a*b", "a|b", "a#b", "a+b", "a`b", "a\nb"}) EXPECT_FALSE(isValidPassword(bad)) << bad;
  // 31 characters are already too long.
  EXPECT_FALSE(isValidPassword(std::string(31, 'p')));
}

TEST(PlayerRecord, NameKeysFoldAsIrcComparesNicks) {
  // RFC 1459: ASCII letters without case, and "[", "]", "\" are the upper case of "{", "}", "|".
  const struct {
    const char* a;
    const char* b;
    bool same;
  } cases[] = {
      {"Jonas", "jONAS", true},   {"Ab[c]", "Ab{c}", true},  {"AB{C}", "ab[c]", true}, {"x\\y", "X|Y", true},
      {"Jonas", "Jonas_", false}, {"Ab[c]", "Ab(c)", false}, {"a-b", "a_b", false},
  };
  // Equality is asked of the keys, since code that looks up or compares players must use nameKey
  // and not the name as typed. A pair that is wrongly equal would block a name, and one wrongly
  // different would let two players share a nick.
  for (const auto& c : cases) EXPECT_EQ(nameKey(c.a) == nameKey(c.b), c.same) << c.a << " " << c.b;
  // Keys fold downwards: letters become lower case and "[", "]" and "\" become "{", "}" and "|".
  // Stored keys depend on this direction, so it cannot be swapped freely.
  EXPECT_EQ(nameKey("Jonas[X]\\"), "jonas{x}|");
}

// Checking the count and taking an attempt must be one step. If they were separate, several of the
// 120 threads could see the last free attempt and all take it.
TEST(WindowedLimit, ConcurrentAttemptsGetAtMostTheLimitThrough) {
  using namespace std::chrono_literals;
  WindowedLimit guard(30, 600s);
  // The limit is given its time by the caller, so one fixed value puts all threads into the same
  // window without any sleeping.
  const WindowedLimit::TimePoint now{};
  std::atomic<int> reserved{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < 120; ++i) {
    threads.emplace_back([&] {
      // The reservation is counted but not given back, so it stays spent for the rest of the
      // window.
      if (guard.reserve("1.2.3.4", now)) ++reserved;
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(reserved.load(), 30);
  EXPECT_TRUE(guard.reserve("5.6.7.8", now).has_value()) << "other addresses are not held back";
}

// An attempt is reserved before the password is checked and handed back if it was right. Reserving
// first keeps parallel guesses within the limit, and giving back keeps honest logins from using it
// up.
TEST(WindowedLimit, RightPasswordsGiveTheirAttemptBackWithinTheirWindow) {
  using namespace std::chrono_literals;
  WindowedLimit guard(2, 60s);
  const WindowedLimit::TimePoint start{};
  // Ten rounds pass with a limit of two because each reservation is returned before the next one
  // is made.
  for (int i = 0; i < 10; ++i) {
    const auto right = guard.reserve("a", start);
    ASSERT_TRUE(right.has_value()) << i;
    guard.giveBack(*right);
  }
  const auto kept = guard.reserve("a", start);
  ASSERT_TRUE(kept.has_value());
  const auto last = guard.reserve("a", start);
  ASSERT_TRUE(last.has_value());
  // "kept" and "last" now hold both attempts of this window, so a third is refused.
  EXPECT_FALSE(guard.reserve("a", start).has_value());
  // An attempt of an ended window is not given to the new one.
  ASSERT_TRUE(guard.reserve("a", start + 61s).has_value());
  // The window is 60 s long, so at 61 s a new one has begun with its own two attempts, and this
  // call takes the second.
  ASSERT_TRUE(guard.reserve("a", start + 61s).has_value());
  // "last" was reserved in the window that has ended. If returning it lowered the new window's
  // count, the next call would get a third attempt through.
  guard.giveBack(*last);
  EXPECT_FALSE(guard.reserve("a", start + 61s).has_value());
  // Off: everything passes.
  WindowedLimit off(0, 60s);
  // A limit of 0 means no limit, not that nothing is allowed.
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(off.reserve("a", start).has_value());
}

TEST(Config, DefaultsGiveTheDescribedReplies) {
  const ServiceConfig config;
  EXPECT_EQ(settingsReply(config.game(Game::pool), 1),
            "0.001`0.001`0`3000`5.5`127.0.0.1 6667`5-20`*Welcome to Quorvanta!");
  // With newest at 151, a client at that version or above it gets "0", which means nothing to
  // report.
  EXPECT_EQ(versionReply(config, 151), "0");
  EXPECT_EQ(versionReply(config, 152), "0");
  EXPECT_EQ(versionReply(config, 150), "Naujausia versija|Newest version^151^151");
  // A client that sends no usable version number is answered like an outdated one: the text, then
  // the newest and the lowest version, parted by "^".
  EXPECT_EQ(versionReply(config, std::nullopt), "Naujausia versija|Newest version^151^151");
}

TEST(Config, ReadsSectionsAndConvertsNewsToWindows1257) {
  const auto result = parseConfig(
      "# comment\n"
      "[service]\nport = 9090\nregistrations_per_address = 2\nsqlite_synchronous = normal\n"
      "[version]\nnewest = 152\nlowest = 151\nwhats_new = Pataisymai|Fixes\n"
      "[game]\nirc_host = irc.example.org\n"
      "[snooker]\nspin_gain = 6,5\nnews_lt = Labas, žaidėjau\ntournament_join_games = 3\n");
  ASSERT_TRUE(result.errors.empty()) << result.errors.front();
  const ServiceConfig& config = result.config;
  EXPECT_EQ(config.port, 9090);
  EXPECT_EQ(config.registrationsPerAddress, 2);
  // The setting "normal" switches off the full synchronous mode, which is held as a boolean.
  EXPECT_FALSE(config.synchronousFull);
  EXPECT_EQ(versionReply(config, 151), "Pataisymai|Fixes^152^151");
  // The file is UTF-8 but the reply is Windows-1257, where the two accented letters are the bytes
  // FE and EB. The literal is split after FE because the next letter, "a", is a hex digit and
  // would otherwise be read as part of the escape. The decimal comma in "6,5" is passed on as
  // written.
  EXPECT_EQ(settingsReply(config.game(Game::snooker), 0),
            "0.001`0.001`0`3000`6,5`irc.example.org 6667`3-20`*Labas, \xFE" "aid\xEBjau");
  // The IRC host from [game] reaches both games, while the spin value set under [snooker] leaves
  // pool at its default of 5.5.
  EXPECT_EQ(settingsReply(config.game(Game::pool), 0).substr(0, 40), "0.001`0.001`0`3000`5.5`irc.example.org 6");
}

// The example in the readme is run through the real parser, so a default or a key changed in the
// code must be changed in the document too, and the other way round.
TEST(Config, TheDocumentedFileIsValidAndHoldsTheDefaults) {
  std::ifstream in(QV_SERVICE_README);
  std::stringstream text;
  text << in.rdbuf();
  const std::string readme = text.str();
  // Looks for the fence together with the first words of the example, so that other fenced blocks
  // in the readme are not taken. If the file could not be opened the text is empty, and the
  // assertion below stops the test here.
  const auto start = readme.find("```\n# Comments");
  ASSERT_NE(start, std::string::npos);
  // Adding 4 skips the three backquotes and the line break, so this search finds the closing fence
  // and not the opening one again.
  const auto end = readme.find("```", start + 4);
  const auto result = parseConfig(std::string_view(readme).substr(start + 4, end - start - 4));
  ASSERT_TRUE(result.errors.empty()) << result.errors.front();
  const ServiceConfig defaults;
  EXPECT_EQ(settingsReply(result.config.game(Game::snooker), 0), settingsReply(defaults.game(Game::snooker), 0));
  EXPECT_EQ(versionReply(result.config, 150), versionReply(defaults, 150));
  EXPECT_EQ(result.config.registrationsPerAddress, defaults.registrationsPerAddress);
  EXPECT_EQ(result.config.threads, defaults.threads);
  EXPECT_EQ(result.config.hashMemoryMiB, defaults.hashMemoryMiB);
  EXPECT_EQ(result.config.maxConcurrentHashes, defaults.maxConcurrentHashes);
  EXPECT_EQ(result.config.maxHashWaiters, defaults.maxHashWaiters);
}

// Every text must give at least one error rather than fall back to a default in silence. Some
// values are refused because of the replies they end up in: "^" parts the version reply, a space
// parts host and port, and news must have a form in Windows-1257.
TEST(Config, RefusesWhatItCannotUse) {
  const char* bad[] = {"[pool]\nspin_gain = fast\n", "[pool]\nirc_port = 70000\n", "[service]\nnosuch = 1\n",
                       "[nosuch]\n", "[service\n", "just text\n", "[pool]\nnews_en = \xE4\xB8\xAD\n",
                       "[version]\nwhats_new = a^b\n", "[pool]\nirc_host = a b\n"};
  for (const char* text : bad) EXPECT_FALSE(parseConfig(text).errors.empty()) << text;
}

// Hashing is bounded by its memory and by the workers, never by the machine
// alone: whatever is configured and however many cores there are, the slots
// stay within the budget and a quarter of the workers (at least one) never
// hash or wait for a hash.
TEST(Config, HashingStaysWithinItsMemoryAndLeavesWorkers) {
  // A 0 for maxHashes or maxWaiters leaves that limit to be worked out from the others; "slots"
  // and "waiters" are the expected results.
  struct Case {
    int threads, memoryMiB, maxHashes, maxWaiters;
    unsigned cores;
    int slots;
    std::size_t waiters;
  };
  const Case cases[] = {
      {16, 256, 0, 0, 15, 4, 8},    // defaults on 15 cores: 256 MiB is 4 hashes
      {16, 256, 0, 0, 2, 2, 8},     // fewer cores than the budget holds: one per core
      {16, 256, 2, 0, 15, 2, 8},    // max_concurrent_hashes below the budget
      {16, 256, 15, 60, 15, 4, 8},  // above it: the budget, and the waiters cut to the workers' share
      {16, 4096, 0, 0, 64, 12, 0},  // a large budget on many cores: three quarters of the workers
      {16, 100, 0, 3, 15, 1, 3},    // 100 MiB holds one hash
      {4, 256, 0, 0, 15, 3, 0},
      {2, 256, 0, 0, 15, 1, 0},
      {1, 256, 0, 0, 15, 1, 0},  // one worker: it hashes too
  };
  for (const Case& c : cases) {
    ServiceConfig config;
    config.threads = c.threads;
    config.hashMemoryMiB = c.memoryMiB;
    config.maxConcurrentHashes = c.maxHashes;
    config.maxHashWaiters = c.maxWaiters;
    // For the first case, a quarter of 16 workers, 4, stays free, which leaves 12. The budget of
    // 256 MiB holds 256 / 64 = 4 hashes, fewer than the 15 cores, so there are 4 slots and 12 - 4
    // = 8 waiters.
    const HashLimits limits = hashLimits(config, c.cores);
    EXPECT_EQ(limits.slots, c.slots) << c.threads << " threads, " << c.memoryMiB << " MiB, " << c.cores << " cores";
    EXPECT_EQ(limits.waiters, c.waiters) << c.threads << " threads, " << c.memoryMiB << " MiB, " << c.cores;
  }
  // Starts at two workers because a single one cannot meet the bound below: 1 - max(1, 0) leaves
  // 0, yet that worker must still get its one slot.
  for (int threads = 2; threads <= 64; ++threads) {
    for (const unsigned cores : {1u, 2u, 15u, 128u}) {
      ServiceConfig config;
      config.threads = threads;
      // The configured values are set to the top of their ranges or far above them, so that the
      // clamping alone decides the result.
      config.hashMemoryMiB = MaxHashMemoryMiB;
      config.maxConcurrentHashes = 64;
      config.maxHashWaiters = 100000;
      const HashLimits limits = hashLimits(config, cores);
      // Slots and waiters are summed because a worker waiting for a hash is as occupied as one
      // computing it. With 16 workers at most 12 may be taken up; with 3, the quarter rounds down
      // to 0 and max still keeps one free.
      EXPECT_LE(static_cast<std::size_t>(limits.slots) + limits.waiters,
                static_cast<std::size_t>(threads - std::max(1, threads / 4)))
          << threads << " threads, " << cores << " cores";
      EXPECT_LE(limits.slots * HashMemoryMiB, MaxHashMemoryMiB);
    }
  }
  // The budget's bounds: one hash at least, 64 at most.
  EXPECT_EQ(parseConfig("[service]\nhash_memory_mib = 64\n").config.hashMemoryMiB, 64);
  // Both ends of the range are included; 63 and 4097 just below are the nearest refused values.
  EXPECT_EQ(parseConfig("[service]\nhash_memory_mib = 4096\n").config.hashMemoryMiB, 4096);
  // A unit as in "256M" is refused as well, since reading just the digits would hide a mistake in
  // the file.
  for (const char* bad : {"63", "4097", "0", "-64", "256M", ""}) {
    EXPECT_FALSE(parseConfig(std::string("[service]\nhash_memory_mib = ") + bad + "\n").errors.empty()) << bad;
  }
}

TEST(FairSlots, GrantsInArrivalOrderAndGivesUpAfterTheWait) {
  using namespace std::chrono_literals;
  FairSlots slots(1);
  // A wait of 0 s takes a slot if one is free and otherwise gives up at once. The main thread
  // keeps this slot so that the threads below have to queue.
  ASSERT_TRUE(slots.acquire(0s));
  EXPECT_FALSE(slots.acquire(20ms));  // held: the wait runs out

  std::mutex mutex;
  std::vector<int> order;
  std::vector<std::thread> waiters;
  for (int i = 0; i < 4; ++i) {
    // The index is captured by value because the loop variable changes while the thread runs;
    // everything else is shared by reference.
    waiters.emplace_back([&, i] {
      ASSERT_TRUE(slots.acquire(10s));
      {
        std::lock_guard lock(mutex);
        // The number is noted while the slot is still held. If it were noted after the release,
        // the next waiter could write first and the order would no longer show who was granted
        // first.
        order.push_back(i);
      }
      slots.release();
    });
    // Waiter i queues before i + 1 starts.
    while (slots.waitingCount() < static_cast<std::size_t>(i + 1)) std::this_thread::sleep_for(1ms);
  }
  // Starts the chain: the first waiter gets the slot, and its own release passes it on to the
  // next.
  slots.release();
  for (auto& waiter : waiters) waiter.join();
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3}));
  // Succeeds without waiting only if the last waiter has returned the slot and no stale queue
  // entry is left, not even from the acquire that timed out above.
  EXPECT_TRUE(slots.acquire(0s));
}

TEST(FairSlots, RefusesAtOnceBeyondTheWaiterBound) {
  using namespace std::chrono_literals;
  // The second argument bounds the queue: one slot, and at most two threads waiting for it.
  FairSlots slots(1, 2);
  ASSERT_TRUE(slots.acquire(0s));
  std::vector<std::thread> waiters;
  for (int i = 0; i < 2; ++i) {
    waiters.emplace_back([&] {
      EXPECT_TRUE(slots.acquire(10s));
      slots.release();
    });
  }
  while (slots.waitingCount() < 2) std::this_thread::sleep_for(1ms);
  // A third would wait the full 10 s without the bound.
  const auto before = std::chrono::steady_clock::now();
  EXPECT_FALSE(slots.acquire(10s));
  // The limit of 5 s lies well between an immediate refusal and the full wait of 10 s, so a slow
  // machine does not fail the test, but real waiting does.
  EXPECT_LT(std::chrono::steady_clock::now() - before, 5s);
  slots.release();
  for (auto& waiter : waiters) waiter.join();
  EXPECT_TRUE(slots.acquire(0s)) << "a free slot with nobody waiting is granted";
  // With no waiters allowed, a request finds a slot free or is refused at once.
  FairSlots none(1, 0);
  ASSERT_TRUE(none.acquire(0s));
  const auto refused = std::chrono::steady_clock::now();
  // A queue bound of 0 differs from a wait of 0 s: the caller offers 10 s here and is still turned
  // away at once.
  EXPECT_FALSE(none.acquire(10s));
  EXPECT_LT(std::chrono::steady_clock::now() - refused, 5s);
  none.release();
  EXPECT_TRUE(none.acquire(0s));
}

// ServiceCore over in-memory ports: the paths the HTTP tests cannot reach easily.
class CoreTest : public ::testing::Test {
 protected:
  // Sends a GET through the same entry point as a real request, from one fixed address. Limits per
  // address therefore add up over the calls of a test unless it builds its own request.
  HttpReply get(const std::string& target) { return core_.handle({"GET", target, {}, {}, "1.2.3.4"}); }
  // The record is left empty for actions that sign just the name and password.
  std::string crc(std::string_view name, std::string_view password, std::string_view record = {}) {
    return web::requestCheckText(web::requestCheck(name, password, record));
  }
  // Spends one of the address's three password attempts, which tests that count attempts must
  // allow for. A failed ASSERT leaves this helper but not the test that called it.
  void registerJonas() {
    ASSERT_EQ(get("/php-pool/php/pool.php?a=n&l=Jonas&p=pw&crc=" + crc("Jonas", "pw")).body, "PR0");
  }

  // Low limits let a few requests reach them. Tests change this object after core_ has been built
  // and expect the new values to count, so core_ must go on reading this one and not a copy.
  ServiceConfig config_ = [] {
    ServiceConfig config;
    config.failedLoginsPerAddress = 3;
    config.failedLoginWindowSeconds = 60;
    return config;
  }();
  testing::MemoryPlayerStore players_;
  testing::MemoryFileStore files_;
  testing::PlainPasswordVault passwords_;
  testing::FixedClock clock_;
  testing::MemoryTournamentStore tournaments_;
  testing::QueuedRandom random_;
  // Collects what the core reports through its error callback, so a test can tell an internal
  // failure from an ordinary refusal.
  std::vector<std::string> errors_;
  // Declared last because members are built in order of declaration: the configuration and the
  // ports it is handed must exist before it, and they must outlive it.
  ServiceCore core_{config_, ServicePorts{players_, files_, passwords_, clock_, tournaments_, random_,
                                          [this](std::string_view why) { errors_.emplace_back(why); }}};
};

TEST_F(CoreTest, StorageFailureIsAnInternalErrorThatChangesNothing) {
  registerJonas();
  const std::string before = get("/php-pool/php/pool.php?a=r&l=Jonas").body;
  players_.failWrites = true;
  // The record is valid, with 24 closed fields, and its check is right, so the request gets as far
  // as the write and fails there.
  const std::string record = "1600" + std::string(24, '`');
  const HttpReply reply =
      get("/php-pool/php/pool.php?a=w&l=Jonas&p=pw&i=" + record + "&crc=" + crc("Jonas", "pw", record));
  EXPECT_EQ(reply.status, 500);
  EXPECT_EQ(reply.body, "klaida:vidine");
  ASSERT_EQ(errors_.size(), 1u);
  // The cause goes to the error callback, while the client sees just a general text.
  EXPECT_EQ(errors_[0], "disk full");
  EXPECT_EQ(get("/php-pool/php/pool.php?a=r&l=Jonas").body, before);
}

TEST_F(CoreTest, BusyHashingIsATemporaryRefusalNotAWrongPassword) {
  registerJonas();
  // From here on the password vault turns work away, as it does when all hash slots and waiting
  // places are taken.
  passwords_.overloaded = true;
  const HttpReply login = get("/php-pool/php/pool.php?a=c&l=Jonas&p=pw");
  EXPECT_EQ(login.status, 503);
  EXPECT_EQ(login.body, "klaida:perkrauta");
  // Registration has to hash as well, so it is refused in the same way and must not leave a player
  // without a usable password behind.
  EXPECT_EQ(get("/php-pool/php/pool.php?a=n&l=Petras&p=pw&crc=" + crc("Petras", "pw")).status, 503);
  passwords_.overloaded = false;
  // "PR1" is the answer for a name that does not exist, which shows that the refused registration
  // stored nothing.
  EXPECT_EQ(get("/php-pool/php/pool.php?a=r&l=Petras").body, "PR1");
  // Overload is an expected state and is not reported as an internal error.
  EXPECT_TRUE(errors_.empty());
}

TEST_F(CoreTest, AnAddressWithTooManyWrongPasswordsWaits) {
  registerJonas();  // a registration spends one of the three attempts
  // Right passwords give theirs back.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(get("/php-pool/php/pool.php?a=c&l=Jonas&p=pw").body, "PR0");
  // The registration took one attempt and these two guesses take the others, 1 + 2 = 3, so the
  // address is now at its limit.
  for (int i = 0; i < 2; ++i) EXPECT_EQ(get("/php-pool/php/pool.php?a=c&l=Jonas&p=guess").body, "klaida:slaptazodis");
  // Remembered so that the end of the test can show that no later request reached the password
  // check.
  const int verified = passwords_.verifications;
  // Now even the right password is not checked from this address...
  const HttpReply refused = get("/php-pool/php/pool.php?a=c&l=Jonas&p=pw");
  EXPECT_EQ(refused.status, 429);
  EXPECT_EQ(refused.body, "klaida:per_daug");
  EXPECT_EQ(get("/php-pool/php/pool.php?a=t&l=Jonas&p=pw&crc=" + crc("Jonas", "pw")).body, "klaida:per_daug");
  // Every other use of a password from it is refused too, before any hashing.
  EXPECT_EQ(get("/php-pool/php/pool.php?a=n&l=Petras&p=pw&crc=" + crc("Petras", "pw")).body, "klaida:per_daug");
  // Tournament requests name their parameters "user" and "pw", but they draw on the same count of
  // attempts.
  EXPECT_EQ(get("/php-pool/php/trn.php?a=t&l=1&user=Jonas&pw=pw&crc=" + crc("Jonas", "pw")).body,
            "klaida:per_daug");
  EXPECT_EQ(passwords_.verifications, verified);
  EXPECT_EQ(get("/php-pool/php/pool.php?a=r&l=Petras").body, "PR1");
  // ...while other addresses go on, and reads are not limited.
  EXPECT_EQ(core_.handle({"GET", "/php-pool/php/pool.php?a=c&l=Jonas&p=pw", {}, {}, "5.6.7.8"}).body, "PR0");
  EXPECT_EQ(get("/php-pool/php/pool.php?a=r&l=Jonas").status, 200);
  // The window is 60 s long, so one second past it the attempts are free again.
  clock_.current += std::chrono::seconds(61);
  EXPECT_EQ(get("/php-pool/php/pool.php?a=c&l=Jonas&p=pw").body, "PR0");
}

TEST_F(CoreTest, RegistrationRefusesCheaplyBeforeAnyHash) {
  // Jonas is registered from the default address and counts as the first of the two.
  config_.registrationsPerAddress = 2;
  registerJonas();
  ASSERT_EQ(passwords_.hashes, 1);
  // Takes the address as an argument, so that the refusals below come from the name or the
  // password and not from the limit of the default address.
  auto registration = [&](const std::string& name, const std::string& password, const std::string& address) {
    return core_
        .handle({"GET", "/php-pool/php/pool.php?a=n&l=" + name + "&p=" + password + "&crc=" + crc(name, password), {},
                 {}, address})
        .body;
  };
  const struct {
    const char* name;
    const char* password;
    const char* address;
    const char* reply;
  } refused[] = {
      {"JONAS", "pw", "9.9.9.9", "klaida:uzimtas"},  {"9lives", "pw", "9.9.9.9", "klaida:vardas"},
      {"Petras", "a*b", "9.9.9.9", "klaida:netinkamas"},
  };
  for (const auto& r : refused) EXPECT_EQ(registration(r.name, r.password, r.address), r.reply) << r.name;
  // The name and password would be accepted here; the wrong check alone refuses it.
  EXPECT_EQ(get("/php-pool/php/pool.php?a=n&l=Petras&p=pw&crc=1").body, "klaida:crc");
  // The address limit: reached with a second player, then refused without hashing.
  EXPECT_EQ(registration("Petras", "pw", "1.2.3.4"), "PR0");
  const int hashed = passwords_.hashes;
  for (int i = 0; i < 20; ++i) {
    // Twenty different valid names, "Onaa" to "Onat", so none can be refused as taken. All get the
    // reply for the address limit.
    EXPECT_EQ(registration("Ona" + std::string(1, static_cast<char>('a' + i)), "pw", "1.2.3.4"), "hostas");
  }
  EXPECT_EQ(passwords_.hashes, hashed);
  // Two hashes in all, for Jonas and Petras: none of the refused registrations cost one.
  EXPECT_EQ(hashed, 2);
}

TEST_F(CoreTest, NamesAreOneWhenIrcTakesThemForOneNick) {
  ASSERT_EQ(get("/php-pool/php/pool.php?a=n&l=Ab[c]&p=pw&crc=" + crc("Ab[c]", "pw")).body, "PR0");
  EXPECT_EQ(get("/php-pool/php/pool.php?a=n&l=Ab{c}&p=pw&crc=" + crc("Ab{c}", "pw")).body, "klaida:uzimtas");
  // The case of the letters and the kind of bracket differ at once, and the key is still "ab{c}".
  EXPECT_EQ(get("/php-pool/php/pool.php?a=n&l=aB{C}&p=pw&crc=" + crc("aB{C}", "pw")).body, "klaida:uzimtas");
  // Found by the same folding, wherever a name is looked up.
  EXPECT_NE(get("/php-pool/php/pool.php?a=r&l=AB{C}").body, "PR1");
  // Signing in works under another spelling of the name. It also shows that the two refused
  // registrations did not use up the address's attempts.
  EXPECT_EQ(get("/php-pool/php/pool.php?a=c&l=ab{c}&p=pw").body, "PR0");
  EXPECT_EQ(get("/php-pool/php/zurnalas.php?a=t&l=AB[C]").body, "PR0");
  // Names that only look alike stay apart.
  EXPECT_EQ(get("/php-pool/php/pool.php?a=n&l=Ab(c)&p=pw&crc=" + crc("Ab(c)", "pw")).body, "klaida:vardas");
  // The final "x" is there because a name may not end in an underscore.
  EXPECT_EQ(get("/php-pool/php/pool.php?a=n&l=Ab_c_x&p=pw&crc=" + crc("Ab_c_x", "pw")).body, "PR0");
}

// The archive upload: signed in as the winner, within the quotas and the cap.
class ArchiveUploadTest : public CoreTest {
 protected:
  void SetUp() override {
    // Each from an address of its own: a registration spends one of an address's three attempts.
    for (const std::string name : {"Jonas", "Petras", "Ona"}) {
      // Registers through the core itself, so the players have the hashes and keys the upload
      // later looks up. If this fails in SetUp, the test body is not run.
      ASSERT_EQ(core_.handle({"GET", "/php-pool/php/pool.php?a=n&l=" + name + "&p=pw&crc=" + crc(name, "pw"), {}, {},
                              "registrar-" + name})
                    .body,
                "PR0");
    }
  }
  // The pair names the winner first and then the loser. An empty user or password is left out of
  // the target entirely, which makes the case of a missing parameter.
  HttpReply upload(const std::string& pair, const std::string& user, const std::string& password,
                   const std::string& address = "1.2.3.4", std::optional<std::string> check = std::nullopt) {
    std::string target = "/php-pool/upload.php?zaide=" + pair;
    if (!user.empty()) target += "&user=" + user;
    if (!password.empty()) target += "&p=" + password;
    // The pair takes the place of the record in the check, so it cannot be altered without a new
    // check. A test can pass its own value to send a wrong one.
    target += "&crc=" + check.value_or(crc(user, password, pair));
    return core_.handle({"POST", target, {}, {{"userfile", std::string(2000, 'g')}}, address});
  }
  // Counts the files themselves; players_.archive counts the index entries. The tests compare
  // both, since a file without an entry, or the reverse, would mean a half-finished upload.
  std::size_t stored() const { return files_.archive.size(); }
};

TEST_F(ArchiveUploadTest, OnlyTheWinnerSignedInMayUpload) {
  EXPECT_EQ(upload("Jonas-Petras", "Jonas", "pw").body, "PR0");
  EXPECT_EQ(upload("JONAS-Petras", "jonas", "pw").body, "PR0") << "the name compared as the service compares names";
  // The uploads run while this table is being filled, from top to bottom; the loop afterwards just
  // compares the replies. Malformed requests get status 400, while refusals by a rule come with
  // 200 and an error text.
  const struct {
    const char* what;
    HttpReply reply;
    int status;
    const char* body;
  } refused[] = {
      {"no user", upload("Jonas-Petras", "", "pw"), 400, "klaida:uzklausa"},
      {"no password", upload("Jonas-Petras", "Jonas", ""), 400, "klaida:uzklausa"},
      {"bad check", upload("Jonas-Petras", "Jonas", "pw", "1.2.3.4", "12345"), 200, "klaida:crc"},
      {"the loser", upload("Jonas-Petras", "Petras", "pw"), 200, "klaida:vardas"},
      {"a third player", upload("Jonas-Petras", "Ona", "pw"), 200, "klaida:vardas"},
      {"wrong password", upload("Jonas-Petras", "Jonas", "guess"), 200, "klaida:slaptazodis"},
      {"unknown loser", upload("Jonas-Nobody", "Jonas", "pw"), 200, "klaida:vardas"},
  };
  for (const auto& r : refused) {
    EXPECT_EQ(r.reply.status, r.status) << r.what;
    EXPECT_EQ(r.reply.body, r.body) << r.what;
  }
  // Just the two accepted uploads are stored. They are of the same pair, so the second did not
  // overwrite the first.
  EXPECT_EQ(stored(), 2u);
  EXPECT_EQ(players_.archive.size(), 2u);
}

TEST_F(ArchiveUploadTest, QuotasAndTheCapRefuseBeforeThePasswordAndKeepNoFile) {
  // The steps below meet these limits one after the other: Jonas reaches 2 for his name, Petras's
  // upload is the third from the address, and Ona's from another address is the fourth file.
  config_.archiveUploadsPerName = 2;
  config_.archiveUploadsPerAddress = 3;
  config_.archiveMaxFiles = 4;
  EXPECT_EQ(upload("Jonas-Petras", "Jonas", "pw").body, "PR0");
  EXPECT_EQ(upload("Jonas-Ona", "Jonas", "pw").body, "PR0");
  const int verified = passwords_.verifications;
  const HttpReply perName = upload("Jonas-Ona", "Jonas", "pw");
  EXPECT_EQ(perName.status, 429);
  EXPECT_EQ(perName.body, "klaida:per_daug");
  EXPECT_EQ(upload("Jonas-Ona", "Jonas", "guess").body, "klaida:per_daug") << "no password check spent on it";
  // Neither the right password nor the guess was checked, so a name over its quota costs no
  // hashing.
  EXPECT_EQ(passwords_.verifications, verified);
  EXPECT_EQ(upload("Petras-Ona", "Petras", "pw").body, "PR0");
  EXPECT_EQ(upload("Ona-Petras", "Ona", "pw").status, 429) << "three from this address";
  EXPECT_EQ(upload("Ona-Petras", "Ona", "pw", "5.6.7.8").body, "PR0");
  // Petras has one upload and this address has one, both below their quotas, so the cap on files
  // is the only limit left that can refuse.
  const HttpReply full = upload("Petras-Jonas", "Petras", "pw", "5.6.7.8");
  EXPECT_EQ(full.status, 507);
  EXPECT_EQ(full.body, "klaida:vieta");
  EXPECT_EQ(stored(), 4u);
  EXPECT_EQ(players_.archive.size(), 4u);
}

TEST_F(ArchiveUploadTest, TheCapHoldsUnderConcurrentUploads) {
  config_.archiveMaxFiles = 5;
  // Both quotas are switched off. An upload refused by one would not reach the password check, and
  // the threads waiting there for all 40 would wait for ever.
  config_.archiveUploadsPerAddress = 0;
  config_.archiveUploadsPerName = 0;
  // Every upload passes the cheap check before any of them is indexed.
  std::atomic<int> arrived{0};
  // Holds each upload inside its password check until all 40 are there. By then all have seen an
  // archive with room, so the cap has to be enforced again in the step that adds the index entry.
  passwords_.duringVerification = [&] {
    ++arrived;
    while (arrived < 40) std::this_thread::yield();
  };
  std::atomic<int> accepted{0};
  std::atomic<int> full{0};
  std::vector<std::thread> uploads;
  for (int i = 0; i < 40; ++i) {
    uploads.emplace_back([&, i] {
      // Each thread has an address of its own, because 40 open password attempts from one address
      // would exceed its limit of three.
      const HttpReply reply = upload("Jonas-Petras", "Jonas", "pw", "10.0.0." + std::to_string(i));
      if (reply.body == "PR0") ++accepted;
      if (reply.status == 507) ++full;
    });
  }
  for (auto& thread : uploads) thread.join();
  // The cap of 5 is met exactly: too many would mean a race, too few that an upload was refused
  // although there was room. The other 35 get status 507.
  EXPECT_EQ(accepted, 5);
  EXPECT_EQ(full, 35);
  EXPECT_EQ(players_.archive.size(), 5u);
  EXPECT_EQ(stored(), 5u) << "the refused uploads' files are gone";
}

TEST_F(CoreTest, APhotoNeverOutlivesItsPlayer) {
  registerJonas();
  // Begins with the three bytes that open a JPEG file; the rest is filler.
  const std::string jpeg = "\xFF\xD8\xFF" + std::string(500, 'j');
  const HttpRequest store{"POST", "/php-pool/foto/uploadfoto.php?a=rasyti&user=Jonas&p=pw&crc=" + crc("Jonas", "pw"),
                          {}, {{"userfile", jpeg}}, "1.2.3.4"};
  // The player is deleted between the photo's password check and its store.
  bool deleteNow = true;
  // The hook runs in the middle of the photo request, so the deletion lands after the player was
  // found and before the photo is stored.
  passwords_.duringVerification = [&] {
    if (!deleteNow) return;
    // Cleared before the request below, because deleting checks the password too and so calls this
    // hook again. Without it the hook would call itself without end.
    deleteNow = false;
    ASSERT_EQ(get("/php-pool/php/pool.php?a=t&l=Jonas&p=pw&crc=" + crc("Jonas", "pw")).body, "PR0");
  };
  EXPECT_EQ(core_.handle(store).body, "PR1");
  EXPECT_TRUE(files_.photos.empty());
  EXPECT_TRUE(files_.staging.empty()) << "the staged file is discarded";
  registerJonas();
  // A new player of the same name must not inherit a photo from the deleted one.
  EXPECT_EQ(get("/php-pool/foto/Jonas.jpg").status, 404);

  // Stored, then deleted with the player.
  EXPECT_EQ(core_.handle(store).body, "PR0");
  // The photo is found under the folded name, whatever the case in the path.
  EXPECT_EQ(get("/php-pool/foto/jonas.jpg").body, jpeg);
  // Field 11 of the record shows whether there is a photo; a new record has "0" there.
  EXPECT_EQ(fieldOf(get("/php-pool/php/pool.php?a=r&l=Jonas").body, '`', 11), "1");
  EXPECT_EQ(get("/php-pool/php/pool.php?a=t&l=Jonas&p=pw&crc=" + crc("Jonas", "pw")).body, "PR0");
  EXPECT_TRUE(files_.photos.empty());
}

TEST_F(CoreTest, StartRemovesWhatACrashLeftAndMovesPhotosToTheCurrentKey) {
  registerJonas();
  ASSERT_EQ(get("/php-pool/php/pool.php?a=n&l=Ab[c]&p=pw&crc=" + crc("Ab[c]", "pw")).body, "PR0");
  files_.archive["indexed.qvnt"] = "kept";
  // Adds the index entry for the file above. Names are given as keys here, which is why the second
  // one has curly brackets.
  ASSERT_EQ(players_.addArchiveEntry(Game::pool, "indexed.qvnt", "jonas", "ab{c}", 4, "x", {}), ArchiveOutcome::added);
  // A file without an index entry, as an upload leaves it when it stops between storing and
  // indexing.
  files_.archive["orphan.qvnt"] = "lost";
  files_.staging[".photo.tmp-1"] = "half";
  files_.photos[{Game::pool, "jonas"}] = "own";
  files_.photos[{Game::pool, "ghost"}] = "nobody's";
  // The player exists, but the key still has square brackets, which nameKey now folds to curly
  // ones. This photo must be moved and not removed as nobody's.
  files_.photos[{Game::pool, "ab[c]"}] = "under the older key";
  // Constructing the core does the cleaning, so nothing is called on this object. It works on the
  // same stores as core_.
  const ServiceCore restarted(config_, ServicePorts{players_, files_, passwords_, clock_, tournaments_, random_, {}});
  EXPECT_EQ(files_.archive.size(), 1u);
  EXPECT_EQ(files_.archive.count("indexed.qvnt"), 1u);
  EXPECT_TRUE(files_.staging.empty());
  // The whole map is compared: "ghost" has no player and is gone, the older key has become
  // "ab{c}", and the photo that was right already is untouched.
  const std::map<std::pair<Game, std::string>, std::string> photos = {{{Game::pool, "ab{c}"}, "under the older key"},
                                                                      {{Game::pool, "jonas"}, "own"}};
  EXPECT_EQ(files_.photos, photos);
}

TEST_F(CoreTest, RegistrationFillsTheDateAndJournalCounts) {
  registerJonas();
  // The template's "data_cia" has been replaced by the day from the clock; all other fields are as
  // in the template. The record is asked for in another case than it was registered in.
  EXPECT_EQ(get("/php-pool/php/pool.php?a=r&l=JONAS").body,
            "1500`0-0`------`[0`2026.12.15`0-0`-`-`-`-`0`0`````````````");
  EXPECT_EQ(get("/php-pool/php/zurnalas.php?a=t&l=Jonas").body, "PR0");
  EXPECT_EQ(players_.journalEntries, 1u);
}

TEST_F(CoreTest, UploadReadsTheOneUserfilePart) {
  registerJonas();
  const std::string jpeg = "\xFF\xD8\xFF" + std::string(500, 'j');
  HttpRequest request{"POST", "/php-pool/foto/uploadfoto.php?a=rasyti&user=Jonas&p=pw&crc=" + crc("Jonas", "pw"),
                      {}, {{"userfile", jpeg}}, "1.2.3.4"};
  EXPECT_EQ(core_.handle(request).body, "PR0");
  EXPECT_EQ(files_.photos.at({Game::pool, "jonas"}), jpeg);
  // Two parts of the same name are refused even though their contents are equal, as it would be
  // unclear which one is meant.
  request.formParts.emplace_back("userfile", jpeg);
  EXPECT_EQ(core_.handle(request).body, "klaida:failas");
  request.formParts = {{"other", jpeg}};
  EXPECT_EQ(core_.handle(request).body, "klaida:failas");
  // An upload must be a POST; the same target with GET is a malformed request.
  request.method = "GET";
  EXPECT_EQ(core_.handle(request).status, 400);
}

TEST_F(CoreTest, ProgramFileAndItsSize) {
  EXPECT_EQ(get("/html/exedydis.php?a=baitais").status, 404);
  files_.program = std::string(1234, 'x');
  // The body is the size in bytes as decimal text, not the program.
  EXPECT_EQ(get("/html/exedydis.php?a=baitais").body, "1234");
  // The longer path is normalised to the same one before it is looked up.
  EXPECT_EQ(get("/bendras/../html/exedydis.php?a=baitais").body, "1234");
  // The program is served from the open file, piece by piece.
  const HttpReply program = get("/bendras/Quorvanta.exe");
  EXPECT_EQ(program.contentType, "application/octet-stream");
  ASSERT_TRUE(program.stream.has_value());
  EXPECT_EQ(program.stream->size, files_.program.size());
  std::string served;
  // Reads at offsets 0, 500 and 1000; the last asks for 500 bytes but just 234 are left. Each read
  // appends to the text, so the pieces add up to the whole.
  for (std::uint64_t offset = 0; offset < program.stream->size; offset += 500)
    ASSERT_TRUE(program.stream->read(offset, 500, served));
  EXPECT_EQ(served, files_.program);
  EXPECT_EQ(get("/bendras/Quorvanta.exe.sig").body, "sig");
  EXPECT_EQ(get("/html/exedydis.php?a=megabaitais").status, 400);
}

TEST_F(CoreTest, HomePageInBothLanguagesLinksTheHelpSections) {
  const struct {
    const char* path;
    const char* lang;
    // Texts that must occur in the page. The closing quote after "trnhelp.htm" makes sure that the
    // Lithuanian page links the top of the help and not the English anchor.
    std::vector<const char*> links;
  } cases[] = {
      {"/", "lang=\"lt\"", {"/html/pagalba.htm#pulas", "/html/pagalba.htm#snukeris", "/html/trnhelp.htm\"", "/en/"}},
      {"/index.htm", "lang=\"lt\"", {"/html/pagalba.htm#bendra"}},
      {"/en/", "lang=\"en\"", {"/html/pagalba.htm#en-pool", "/html/pagalba.htm#en-snooker", "/html/trnhelp.htm#en"}},
      {"/en", "lang=\"en\"", {"href=\"/\""}},
  };
  for (const auto& c : cases) {
    const HttpReply reply = get(c.path);
    EXPECT_EQ(reply.status, 200) << c.path;
    EXPECT_EQ(reply.contentType, "text/html; charset=utf-8") << c.path;
    EXPECT_NE(reply.body.find(c.lang), std::string::npos) << c.path;
    // Looks for plain text in the page, so a change in how its links are quoted would fail here
    // too.
    for (const char* link : c.links) EXPECT_NE(reply.body.find(link), std::string::npos) << c.path << " " << link;
  }
  // Every English anchor a page links to exists.
  const std::string help = get("/html/pagalba.htm").body;
  for (const char* anchor : {"id=\"en-general\"", "id=\"en-pool\"", "id=\"en-snooker\""})
    EXPECT_NE(help.find(anchor), std::string::npos) << anchor;
  EXPECT_NE(get("/html/trnhelp.htm").body.find("id=\"en\""), std::string::npos);
  // Only reading: the home page takes no posts, and nothing else sits beside it.
  EXPECT_EQ(core_.handle({"POST", "/", {}, {}, "x"}).status, 404);
  EXPECT_EQ(get("/de/").status, 404);
}

// Every page the client's help menu, toolbar, logo and about box open, in both
// languages and for both games, is served and holds the anchor it jumps to.
TEST_F(CoreTest, EveryPageTheClientOpensIsServed) {
  for (const auto page : {qv::web::SitePage::Home, qv::web::SitePage::Help, qv::web::SitePage::Rules, qv::web::SitePage::TournamentHelp}) {
    for (const bool english : {false, true}) {
      for (const bool snooker : {false, true}) {
        // The path comes without a leading slash, and it may end in an anchor.
        const std::string link = qv::web::sitePagePath(page, english, snooker);
        const std::size_t hash = link.find('#');
        // A browser keeps the part from "#" on to itself, so it is cut off before the request.
        // Without an anchor, find gives npos and substr returns the whole link.
        const HttpReply reply = get("/" + link.substr(0, hash));
        EXPECT_EQ(reply.status, 200) << link;
        if (hash != std::string::npos) {
          // A missing id would not fail in a browser; the page would just open at the top. Hence
          // the search for it here.
          EXPECT_NE(reply.body.find("id=\"" + link.substr(hash + 1) + "\""), std::string::npos) << link;
        }
        if (page == qv::web::SitePage::Home) {
          EXPECT_NE(reply.body.find(english ? "lang=\"en\"" : "lang=\"lt\""), std::string::npos) << link;
        }
      }
    }
  }
}

TEST_F(CoreTest, UnknownPathsAndMethods) {
  EXPECT_EQ(get("/php-pool/php/nosuch.php").status, 404);
  // The path exists, so the method is what gets refused, with 405 instead of 404.
  EXPECT_EQ(core_.handle({"PUT", "/php-pool/php/pool.php?a=r&l=Jonas", {}, {}, "x"}).status, 405);
  // POST is a method the service knows, but this page is for reading, so the answer is 400 and not
  // 405.
  EXPECT_EQ(core_.handle({"POST", "/php-pool/php/nustatymai0.php", {}, {}, "x"}).status, 400);
}

}  // namespace
}  // namespace qv::service
