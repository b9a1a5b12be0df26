// URL table, request forms, reply helpers, the player record, the dialog's
// rules and the server-settings reply.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "text/cp1257.h"
#include "web/busy_retry.h"
#include "web/percent_codec.h"
#include "web/player_record.h"
#include "web/tournament_access.h"
#include "web/reply_text.h"
#include "web/request_check.h"
#include "web/request_forms.h"
#include "web/server_settings.h"
#include "web/service_urls.h"

namespace qv::web {
namespace {

// The value of `key` in a query of "&"-joined pairs, still encoded.
std::string rawValue(std::string_view query, std::string_view key) {
  // Fields count from 1, and fieldOf gives an empty text past the last one, which ends the loop.
  // An empty pair in the middle, as in "a=1&&b=2", would end it too, before "b" is reached. The
  // "<missing>" marker keeps an absent key apart from a key with an empty value.
  for (int k = 1;; ++k) {
    const std::string_view pair = fieldOf(query, '&', k);
    if (pair.empty()) return "<missing>";
    // In a pair without "=", find gives npos: the first substr then takes the whole pair as the
    // key, and npos + 1 wraps to 0, so the whole pair comes back as the value.
    if (pair.substr(0, pair.find('=')) == key) return std::string(pair.substr(pair.find('=') + 1));
  }
}

// The value as a form handler would read it, with "+" as a space. A missing key still shows up in
// the caller's comparison, because "<missing>" holds no "%" or "+" and decodes to itself.
std::string decodedValue(std::string_view query, std::string_view key) {
  const std::optional<std::string> value = percentDecode(rawValue(query, key), PlusSign::Space);
  // An EXPECT, because the ASSERT macros return without a value and so cannot stand in a function
  // that returns a string. The marker below lets the caller go on after a failure.
  EXPECT_TRUE(value.has_value()) << key;
  return value.value_or("<malformed>");
}

TEST(ServiceUrls, FollowTheGameChoice) {
  // No game is passed here, so this also pins pool as the default choice.
  const ServiceUrls pool = buildServiceUrls("http://host:81/");
  EXPECT_EQ(pool.poolBase, "http://host:81/php-pool/");
  EXPECT_EQ(pool.snookerBase, "http://host:81/php-snooker/");
  EXPECT_EQ(pool.commonBase, "http://host:81/bendras/");
  EXPECT_EQ(pool.serviceBase, pool.poolBase);
  EXPECT_EQ(pool.playerScript, "http://host:81/php-pool/php/pool.php?");

  // The root has no trailing "/" this time. The addresses must still come out with exactly one
  // slash after the port.
  const ServiceUrls snooker = buildServiceUrls("http://host:81", GameChoice::Snooker);
  EXPECT_EQ(snooker.serviceBase, "http://host:81/php-snooker/");
  EXPECT_EQ(snooker.playerScript, "http://host:81/php-snooker/php/pool.php?");
  EXPECT_EQ(snooker.tournamentScript, "http://host:81/php-snooker/php/trn.php?");
  EXPECT_EQ(snooker.archiveUpload, "http://host:81/php-snooker/upload.php?zaide=");
  EXPECT_EQ(snooker.photoScript, "http://host:81/php-snooker/foto/uploadfoto.php?");
  EXPECT_EQ(snooker.serverSettings(0), "http://host:81/php-snooker/php/nustatymai0.php");
  EXPECT_EQ(snooker.serverSettings(1), "http://host:81/php-snooker/php/nustatymai1.php");
  EXPECT_EQ(snooker.photoFile("Jonas"), "http://host:81/php-snooker/foto/Jonas.jpg");
  // A backslash is allowed in player names (see the dialog's name rule), so it has to be escaped
  // in a path: byte 5C becomes "%5C".
  EXPECT_EQ(snooker.photoFile("a\\b"), "http://host:81/php-snooker/foto/a%5Cb.jpg");
  EXPECT_EQ(snooker.journal("Jo[n]"), "http://host:81/php-snooker/php/zurnalas.php?a=t&l=Jo%5Bn%5D");
  // The version check and download keep the common base whatever the game.
  EXPECT_EQ(snooker.versionCheck(), "http://host:81/bendras/versija.php?versija=151");
  // The ".." stays in the address as plain text; the table joins strings and does not normalise
  // the path.
  EXPECT_EQ(snooker.programSize(), "http://host:81/bendras/../html/exedydis.php?a=baitais");
  EXPECT_EQ(snooker.programFile(), "http://host:81/bendras/Quorvanta.exe");
}

TEST(ServiceUrls, RootDefaultAndVersionText) {
  // An empty root selects the local default, which is how callers can pass an unset option
  // straight through.
  EXPECT_EQ(serviceRootOr(""), "http://127.0.0.1:8080/");
  EXPECT_EQ(serviceRootOr("http://x/"), "http://x/");
  EXPECT_EQ(serviceRootOr("http://x"), "http://x/");
  // The last two digits go behind the point, so 151 reads "1.51". A number as short as 7 is shown
  // as it is.
  EXPECT_EQ(displayVersion(151), "1.51");
  EXPECT_EQ(displayVersion(7), "7");
}

TEST(PercentEncoding, EncodesEverythingButUnreservedBytes) {
  struct Case {
    std::string utf8;
    std::string encoded;
  };
  // The expected escapes are those of CP1257, one byte per Lithuanian letter: "ą" is the single
  // byte E0 there and gives "%E0". Encoding the UTF-8 text directly would give two escapes for it,
  // so the conversion has to come first.
  const Case cases[] = {
      {"Az09-._~", "Az09-._~"},
      {"&=+?%#", "%26%3D%2B%3F%25%23"},
      {"`^ /", "%60%5E%20%2F"},
      {"ąčęėįšųūž", "%E0%E8%E6%EB%E1%F0%F8%FB%FE"},
      {"ĄČĘĖĮŠŲŪŽ", "%C0%C8%C6%CB%C1%D0%D8%DB%DE"},
      {"", ""},
  };
  for (const auto& c : cases) {
    const std::string bytes = text::utf8ToCp1257(c.utf8);
    EXPECT_EQ(percentEncode(bytes), c.encoded) << c.utf8;
  }
}

TEST(PercentEncoding, EveryByteValueRoundTrips) {
  std::string all;
  // Byte 0 is part of the text as well. It survives because std::string keeps its length and does
  // not stop at a NUL.
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  const std::string encoded = percentEncode(all);
  // Nothing that means something inside a query or a path is left raw.
  for (const char c : std::string_view("+& =?#/")) EXPECT_EQ(encoded.find(c), std::string::npos) << c;
  // Both readings of "+" must give the same bytes, since the encoder writes a real plus as "%2B"
  // and a space as "%20" and so leaves no raw "+" to interpret.
  for (const PlusSign plus : {PlusSign::Plus, PlusSign::Space}) {
    EXPECT_EQ(percentDecode(encoded, plus), all);
    // The same bytes one at a time, so that a failure names the byte instead of printing the whole
    // 256-byte text.
    for (int b = 0; b < 256; ++b) {
      const std::string one(1, static_cast<char>(b));
      EXPECT_EQ(percentDecode(percentEncode(one), plus), one) << b;
    }
  }
}

TEST(PercentEncoding, DecodesEitherCaseAndReadsPlusByWhereItStands) {
  struct Case {
    std::string_view text;
    PlusSign plus;
    std::string_view bytes;
  };
  // The NUL row gives its length explicitly; built from the literal alone, the view would end at
  // the NUL and be empty. The "%2B" row shows that plus handling applies to raw characters only: a
  // decoded plus is not turned into a space afterwards.
  const Case cases[] = {
      {"%e0%E0%fE", PlusSign::Plus, "\xE0\xE0\xFE"},
      {"a+b", PlusSign::Space, "a b"},         // a query value sent by a form
      {"a+b", PlusSign::Plus, "a+b"},          // a path segment
      {"%2B", PlusSign::Space, "+"},           // an encoded plus is always one
      {"%26%3D", PlusSign::Space, "&="},       // "&" and "=" inside a value
      {"a&b=c", PlusSign::Space, "a&b=c"},     // raw ones are the caller's to split
      {"100%25", PlusSign::Plus, "100%"},
      {"%00", PlusSign::Plus, std::string_view("\0", 1)},
  };
  for (const Case& c : cases) EXPECT_EQ(percentDecode(c.text, c.plus), std::string(c.bytes)) << c.text;
}

TEST(PercentEncoding, MalformedEscapesGiveNothing) {
  // Never a half-decoded text: "%4" at the end, a non-hex digit, "%u" escapes,
  // a "%" that an earlier escape did not consume.
  for (const std::string_view bad : {"%", "%4", "a%2", "abc%", "%G1", "%1G", "%zz", "%u0041", "%%41", "ok%2Bthen%"}) {
    // Checked under both plus readings, because a malformed escape is refused whatever "+" means.
    // "ok%2Bthen%" shows that a good escape earlier in the text does not rescue it.
    EXPECT_EQ(percentDecode(bad, PlusSign::Space), std::nullopt) << bad;
    EXPECT_EQ(percentDecode(bad, PlusSign::Plus), std::nullopt) << bad;
  }
}

TEST(ReplyRefusals, EachRefusalHasTheMessageThatExplainsIt) {
  struct Case {
    std::string_view reply;
    std::optional<int> message;
  };
  // A code that is not listed, such as "kazkas_naujo", still gets the general refusal message, so
  // a new service code is not silent. A trailing line end is ignored, but the marker must open the
  // reply: "xklaida:per_daug" is no refusal.
  const Case cases[] = {
      {"klaida:per_daug", MsgTooManyFailures},
      {"klaida:per_daug\r\n", MsgTooManyFailures},
      {"klaida:perkrauta", MsgServiceBusy},
      {"klaida:slaptazodis", MsgWrongLogin},
      {"klaida:vardas", MsgNameBadCharacters},
      {"klaida:netinkamas", MsgPasswordBadCharacters},
      {"klaida:uzimtas", MsgNameTaken},
      {"klaida:crc", MsgRequestRefused},
      {"klaida:irasas", MsgRequestRefused},
      {"klaida:kazkas_naujo", MsgRequestRefused},
      // Failures to reach the operation stay "no connection".
      {"klaida:nerasta", std::nullopt},
      {"klaida:vidine", std::nullopt},
      {"klaida:?", std::nullopt},
      {"PR0", std::nullopt},
      {"PR1", std::nullopt},
      {"hostas", std::nullopt},
      {"1500`0-0`", std::nullopt},
      {"", std::nullopt},
      {"xklaida:per_daug", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(refusalMessage(c.reply), c.message) << c.reply;
  // A missing message therefore has two meanings: "klaida:?" is not a refusal at all, while
  // "klaida:nerasta" is one without a message of its own. Callers that need the difference have to
  // ask isRefusal.
  EXPECT_FALSE(isRefusal("klaida:?"));
  EXPECT_TRUE(isRefusal("klaida:nerasta"));
}

TEST(RequestForms, QueriesCarryTheExactBytesAndTheirCheck) {
  const std::string name = "Jonas";
  // The password holds the characters that would split or alter a query if they were sent raw, and
  // one letter outside ASCII, in the CP1257 bytes that the service receives.
  const std::string password = text::utf8ToCp1257("ž&=+?%#`^");
  const std::string record = playerRecordTemplate();

  EXPECT_EQ(loginQuery(name, "pw"), "a=c&l=Jonas&p=pw");
  // Brackets are legal in names and must be escaped in the query: "[" is 5B and "]" is 5D.
  EXPECT_EQ(readQuery("J[o]"), "a=r&l=J%5Bo%5D");

  const std::string login = loginQuery(name, password);
  EXPECT_EQ(decodedValue(login, "p"), password);
  // One escape per byte, in order: "ž" is FE, then 26, 3D, 2B, 3F, 25, 23, 60 and 5E for the eight
  // signs that follow it.
  EXPECT_EQ(rawValue(login, "p"), "%FE%26%3D%2B%3F%25%23%60%5E");

  const std::string reg = registerQuery(name, password);
  EXPECT_EQ(reg.substr(0, 4), "a=n&");
  EXPECT_EQ(decodedValue(reg, "l"), name);
  // The check is taken over the raw name and password, not over their escaped forms. Computing it
  // after the encoding would give another value for a password like this one.
  EXPECT_EQ(decodedValue(reg, "crc"), requestCheckText(requestCheck(name, password)));

  const std::string write = writeQuery(name, password, record);
  EXPECT_EQ(write.substr(0, 4), "a=w&");
  EXPECT_EQ(decodedValue(write, "i"), record);
  // Only a write puts the record into its check, as a third part. Leaving it out would make the
  // check equal to that of a registration or a deletion.
  EXPECT_EQ(decodedValue(write, "crc"), requestCheckText(requestCheck(name, password, record)));

  const std::string remove = deleteQuery(name, password);
  EXPECT_EQ(remove.substr(0, 4), "a=t&");
  EXPECT_EQ(decodedValue(remove, "crc"), requestCheckText(requestCheck(name, password)));

  const std::string photo = photoDeleteQuery(name, password);
  EXPECT_EQ(photo.substr(0, 9), "a=trinti&");
  // The photo script takes the name as "user", where the player script takes it as "l"; the check
  // is the same as for deleting the player.
  EXPECT_EQ(decodedValue(photo, "user"), name);
  EXPECT_EQ(decodedValue(photo, "crc"), requestCheckText(requestCheck(name, password)));

  // The win report carries the acting player (here the winner) and a check without a record.
  const std::string report = tournamentReportQuery("12", "Jonas", "Petras", "Jonas", password);
  // Only the fixed beginning is compared as text. The values behind it are looked up by key, so
  // the order of the remaining pairs is free.
  EXPECT_TRUE(report.starts_with("a=report&l=12&zaid1=Jonas&zaid2=Petras&user=")) << report;
  EXPECT_EQ(decodedValue(report, "user"), "Jonas");
  EXPECT_EQ(decodedValue(report, "pw"), password);
  EXPECT_EQ(decodedValue(report, "crc"), requestCheckText(requestCheck("Jonas", password)));

  // The archive upload follows "zaide=": the pair, then the winner signed in,
  // the check over name + password + the pair as the service decodes it.
  const std::string upload = "zaide=" + archiveUploadQuery("J[o]-Petras", "J[o]", password);
  EXPECT_TRUE(upload.starts_with("zaide=J%5Bo%5D-Petras&user=J%5Bo%5D&p=")) << upload;
  EXPECT_EQ(decodedValue(upload, "p"), password);
  EXPECT_EQ(decodedValue(upload, "crc"), requestCheckText(requestCheck("J[o]", password, "J[o]-Petras")));
}

TEST(ReplyHelpers, FieldOfCountsEmptyFields) {
  struct Case {
    std::string_view text;
    int k;
    std::string_view field;
  };
  // An empty answer is ambiguous: in "a`b`c`" field 4 is the empty rest behind the last separator
  // and field 9 does not exist, yet both give "". Field numbers below 1 give "" as well.
  const Case cases[] = {
      {"a`b`c`", 1, "a"},  {"a`b`c`", 3, "c"}, {"a`b`c`", 4, ""}, {"a`b`c`", 9, ""},
      {"a``c`", 2, ""},    {"a``c`", 3, "c"},  {"`x`", 1, ""},    {"`x`", 2, "x"},
      {"a`b", 2, "b"},     {"", 1, ""},        {"a`b`", 0, ""},   {"a`b`", -1, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(fieldOf(c.text, '`', c.k), c.field) << c.text << " k=" << c.k;
}

TEST(ReplyHelpers, TokenOfSkipsEmptyTokensAndCountOfCounts) {
  // Runs of separators count as one here: in "**a**b*" token 1 is "a", while fieldOf would find
  // two empty fields before it. Use fieldOf where position matters and tokenOf where blanks are
  // only padding.
  EXPECT_EQ(tokenOf("**a**b*", '*', 1), "a");
  EXPECT_EQ(tokenOf("**a**b*", '*', 2), "b");
  EXPECT_EQ(tokenOf("**a**b*", '*', 3), "");
  EXPECT_EQ(tokenOf("a|b", '|', 2), "b");
  EXPECT_EQ(tokenOf("", '|', 1), "");
  EXPECT_EQ(tokenOf("x", '|', 0), "");
  // Separators are counted, not fields: "a`b``" holds three.
  EXPECT_EQ(countOf("a`b``", '`'), 3u);
  EXPECT_EQ(countOf("", '`'), 0u);
}

TEST(PlayerRecordText, TemplateAndRoundTrip) {
  const std::string tpl = playerRecordTemplate();
  // Each field is ended by a backquote, not merely separated by one. Twelve fields carry text and
  // the rest are empty, so the run of backquotes at the end is data and must not be trimmed.
  EXPECT_EQ(tpl, "1500`0-0`------`[0`data_cia`0-0`-`-`-`-`0`0`````````````");
  const RecordRead read = parsePlayerRecord(tpl);
  // An ASSERT, because the lines below dereference the record.
  ASSERT_TRUE(read.record);
  EXPECT_EQ(read.error, RecordReadError::None);
  EXPECT_EQ(read.record->at(field::Rating), "1500");
  EXPECT_EQ(read.record->at(field::Streak), "[0");
  // Fields are numbered from 1, so 24 is the last one.
  EXPECT_EQ(read.record->at(24), "");
  EXPECT_EQ(formatPlayerRecord(*read.record), tpl);
}

TEST(PlayerRecordText, DamagedRepliesAreRefused) {
  // An unknown player has an error of its own, so that a caller can tell it from a broken reply.
  EXPECT_EQ(parsePlayerRecord("PR1").error, RecordReadError::NoSuchPlayer);
  const std::string tpl = playerRecordTemplate();
  // The template starts with the four characters "1500": substr(4) keeps the backquote behind them
  // and substr(5) drops it too. The rating rows therefore keep the right number of fields and fail
  // on the rating alone.
  const std::string bad[] = {
      "",
      "klaida:vidine",
      "<html>error</html>",
      tpl.substr(0, tpl.size() - 1),           // 23 fields, the last one unended
      tpl + "`",                                // 25 fields
      "abc" + tpl.substr(4),                    // rating not a number
      "`" + tpl.substr(5),                      // empty rating
      "123456" + tpl.substr(4),                 // absurd rating
      tpl.substr(0, tpl.size() - 1) + "x",     // trailing text without a backquote
  };
  for (const auto& reply : bad) {
    const RecordRead read = parsePlayerRecord(reply);
    EXPECT_FALSE(read.record) << reply;
    EXPECT_EQ(read.error, RecordReadError::Malformed) << reply;
  }
}

TEST(PlayerRecordText, EveryCutReplyIsRefused) {
  const std::string tpl = playerRecordTemplate();
  // Covers each proper prefix, up to the text that lacks just its final backquote. A reply cut off
  // in transit can thus never be taken for a shorter record and written back over the full one.
  for (std::size_t length = 0; length < tpl.size(); ++length)
    EXPECT_FALSE(parsePlayerRecord(tpl.substr(0, length)).record) << length;
}

TEST(PlayerRecordText, StreakAndCountPairs) {
  // A winning streak is written with "[" and a losing one with "-"; "+" and a bare number are read
  // as well. Text that cannot be read gives 0, the same as no streak, so the result does not
  // reveal damage.
  EXPECT_EQ(parseStreak("[3"), 3);
  EXPECT_EQ(parseStreak("+3"), 3);
  EXPECT_EQ(parseStreak("-2"), -2);
  EXPECT_EQ(parseStreak("[0"), 0);
  EXPECT_EQ(parseStreak("7"), 7);
  EXPECT_EQ(parseStreak(""), 0);
  EXPECT_EQ(parseStreak("x"), 0);
  EXPECT_EQ(parseStreak("[--1"), 0);
  EXPECT_EQ(formatStreak(4), "[4");
  // Zero takes the winning form, which matches the "[0" in the template.
  EXPECT_EQ(formatStreak(0), "[0");
  EXPECT_EQ(formatStreak(-1), "-1");

  // The parentheses around the expected pair are needed: the preprocessor does not group by angle
  // brackets or braces, so the commas would otherwise split it into further macro arguments.
  EXPECT_EQ(parseCountPair("12-7"), (std::pair<std::int64_t, std::int64_t>{12, 7}));
  EXPECT_EQ(parseCountPair(""), (std::pair<std::int64_t, std::int64_t>{0, 0}));
  EXPECT_EQ(parseCountPair("5"), (std::pair<std::int64_t, std::int64_t>{5, 0}));
  // The two halves are read independently. A bad or absent half counts as 0 and the other one is
  // kept.
  EXPECT_EQ(parseCountPair("x-3"), (std::pair<std::int64_t, std::int64_t>{0, 3}));
  EXPECT_EQ(formatCountPair(3, 0), "3-0");
}

TEST(DialogRules, NamesAndPasswords) {
  struct Case {
    std::string_view name;
    std::optional<int> message;
  };
  // Three to sixteen characters, starting with a letter. Too short gives 171, but too long gives
  // 172, like a bad character: the last two rows hold 16 and 17 letters. An underscore is fine
  // inside the name but not at its end.
  const Case names[] = {
      {"Jonas", std::nullopt},   {"a-b[c]\\{d}_e", std::nullopt}, {"abc", std::nullopt},
      {"ab", 171},               {"", 171},                        {"1abc", 172},
      {"-abc", 172},             {"abc_", 172},                    {"ab c", 172},
      {"ab^c", 172},             {"ab`c", 172},                    {"Jonas\xE0", 172},
      {"abcdefghijklmnop", std::nullopt},                          {"abcdefghijklmnopq", 172},
  };
  for (const auto& c : names) EXPECT_EQ(nameRuleMessage(c.name), c.message) << c.name;

  for (const std::string_view bad : {"a*b", "a|b", "a#b", "a+b", "a`b", "a\nb"})
    EXPECT_EQ(passwordRuleMessage(bad), 174) << bad;
  // Signs with a meaning in a URL are allowed, since the request forms escape them.
  EXPECT_EQ(passwordRuleMessage("ž&=?%^ x"), std::nullopt);
}

TEST(DialogRules, ChecksInDialogOrder) {
  struct Case {
    std::string_view name, password, again;
    std::optional<int> registration, deletion;
  };
  // The rows pin the order of the checks: empty input first, then the name, then whether the two
  // passwords agree, then the password's characters. With "pw" and "" the answer is 168 although
  // the passwords differ as well.
  const Case cases[] = {
      {"Jonas", "pw", "pw", std::nullopt, std::nullopt},
      {"", "pw", "pw", 168, 168},
      {"Jonas", "", "", 168, 168},
      {"Jonas", "pw", "", 168, 168},
      {"Jo", "pw", "pw", 171, 171},
      {"9Jonas", "pw", "pw", 172, 172},
      {"Jonas", "pw", "px", 173, 173},
      {"Jonas", "p+w", "p+w", 174, std::nullopt},  // deletion does not judge an existing password
  };
  for (const auto& c : cases) {
    EXPECT_EQ(registrationCheckMessage(c.name, c.password, c.again), c.registration) << c.name << "/" << c.password;
    EXPECT_EQ(deletionCheckMessage(c.name, c.password, c.again), c.deletion) << c.name << "/" << c.password;
  }
  // Login only asks for both inputs to be present. It does not apply the name or password rules,
  // unlike registration.
  EXPECT_EQ(loginCheckMessage("", "pw"), 168);
  EXPECT_EQ(loginCheckMessage("Jonas", ""), 168);
  EXPECT_EQ(loginCheckMessage("Jonas", "pw"), std::nullopt);

  EXPECT_EQ(classifyRegistrationReply("PR0"), RegistrationReply::Accepted);
  EXPECT_EQ(classifyRegistrationReply("hostas"), RegistrationReply::HostKnown);
  // Only "PR0" and "hostas" have a meaning of their own here; an empty reply counts as refused,
  // like an explicit refusal.
  EXPECT_EQ(classifyRegistrationReply("klaida:uzimtas"), RegistrationReply::Refused);
  EXPECT_EQ(classifyRegistrationReply(""), RegistrationReply::Refused);
}

TEST(ServerSettingsReply, ReadsTheServiceDefaults) {
  // Seven fields ended by backquotes, then "*" and the news. Two fields hold pairs: host and port
  // are split at the space, and "5-20" gives 5 games to take part and 20 to organise.
  const auto settings = parseServerSettings("0.001`0.001`0`3000`5.5`127.0.0.1 6667`5-20`*Welcome to Quorvanta!");
  ASSERT_TRUE(settings);
  EXPECT_FLOAT_EQ(settings->rollingDecay, 0.001f);
  EXPECT_FLOAT_EQ(settings->slidingStep, 0.001f);
  EXPECT_FLOAT_EQ(settings->aimSpread, 0.0f);
  EXPECT_FLOAT_EQ(settings->aimWobbleDivisor, 3000.0f);
  EXPECT_FLOAT_EQ(settings->spinGain, 5.5f);
  EXPECT_EQ(settings->ircHost, "127.0.0.1");
  EXPECT_EQ(settings->ircPort, 6667);
  EXPECT_EQ(settings->tournamentJoinGames, 5);
  EXPECT_EQ(settings->tournamentOrganiseGames, 20);
  EXPECT_EQ(settings->news, "Welcome to Quorvanta!");
}

TEST(ServerSettingsReply, CommaDecimalsExtraFieldsAndNews) {
  // A decimal comma reads like a point, so "1,25" is 1.25. An eighth field is ignored, which lets
  // the service add fields at the end.
  const auto settings = parseServerSettings("0,002`0.5`1,25`2500`6`irc.example 7000`10-30`extra`*a*b `c");
  ASSERT_TRUE(settings);
  EXPECT_FLOAT_EQ(settings->rollingDecay, 0.002f);
  EXPECT_FLOAT_EQ(settings->aimSpread, 1.25f);
  EXPECT_EQ(settings->ircHost, "irc.example");
  EXPECT_EQ(settings->ircPort, 7000);
  EXPECT_EQ(settings->news, "a*b `c");  // only the first "*" starts the news

  // Without a "*" the news is empty and the reply is still good. Zeros pass in all the number
  // fields, aimWobbleDivisor included, so the parser does not promise a divisor above zero.
  const auto noNews = parseServerSettings("0`0`0`0`0`h 1`0-0`");
  ASSERT_TRUE(noNews);
  EXPECT_EQ(noNews->news, "");
}

TEST(ServerSettingsReply, DamagedRepliesGiveNothing) {
  // One bad field rejects the whole reply; no partly filled settings come back. "inf" is listed
  // because number parsers commonly accept it, so the finite check has to be separate.
  const std::string_view bad[] = {
      "",
      "klaida:vidine",
      "0.001`0.001`0`3000`5.5`127.0.0.1 6667`",       // six fields
      "x`0.001`0`3000`5.5`127.0.0.1 6667`5-20`",      // not a number
      "inf`0.001`0`3000`5.5`127.0.0.1 6667`5-20`",    // not finite
      "0.001`0.001`0`3000`5.5`127.0.0.1`5-20`",       // no port
      "0.001`0.001`0`3000`5.5`127.0.0.1 99999`5-20`", // port out of range
      "0.001`0.001`0`3000`5.5` 6667`5-20`",           // no host
      "0.001`0.001`0`3000`5.5`h 6667`520`",           // no "-"
      "0.001`0.001`0`3000`5.5`h 6667`5-x`",
      "0.001`0.001`0`3000`5.5*`h 6667`5-20`",         // "*" inside the fields
  };
  for (const auto reply : bad) EXPECT_FALSE(parseServerSettings(reply)) << reply;
}

TEST(AlternativeServer, HostAndPort) {
  struct Case {
    std::string_view text;
    std::optional<IrcServer> server;
  };
  // A missing, unreadable or out-of-range port falls back to 6667 here, whereas the same fault in
  // the service's reply rejects everything. The host needs at least two characters: "ab" passes
  // and "x" does not.
  const Case cases[] = {
      {"irc.example 7000", IrcServer{"irc.example", 7000}},
      {"irc.example", IrcServer{"irc.example", 6667}},
      {"10.0.0.1 abc", IrcServer{"10.0.0.1", 6667}},
      {"10.0.0.1 70000", IrcServer{"10.0.0.1", 6667}},
      {"10.0.0.1 ", IrcServer{"10.0.0.1", 6667}},
      {"ab", IrcServer{"ab", 6667}},
      {"", std::nullopt},
      {"x", std::nullopt},
      {" 7000", std::nullopt},
      {"a b c", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parseAlternativeServer(c.text), c.server) << c.text;
}

}  // namespace
}  // namespace qv::web

namespace qv::web {
namespace {

// Games played against the thresholds (5 to take part, 20 to organise) and
// the keeper's permission field.
TEST(TournamentAccess, GamesPlayedAndThePermissionDecide) {
  ServerSettings settings;
  settings.tournamentJoinGames = 5;
  settings.tournamentOrganiseGames = 20;
  struct Case {
    const char* wonLost;
    const char* permission;
    bool organising;
    int message;  // 0: allowed
    int gamesNeeded;
  };
  // Won and lost games are added: 3-1 is 4 and falls short of 5, 3-2 just reaches it, and 4-15 is
  // 19 against 20. For organising, permission "1" allows it without any games and "2" forbids it
  // even after 180; "3" leaves the count to decide. Permission "1" does not help with taking part.
  // Unreadable counts are 0-0.
  const Case cases[] = {
      {"3-1", "", false, MsgGamesToTakePart, 5},  {"3-2", "", false, 0, 0},
      {"4-15", "", true, MsgGamesToOrganise, 20}, {"5-15", "", true, 0, 0},
      {"0-0", "1", true, 0, 0},                   {"90-90", "2", true, MsgMayNotOrganise, 0},
      {"0-0", "1", false, MsgGamesToTakePart, 5}, {"rubbish", "", false, MsgGamesToTakePart, 5},
      {"10-10", "3", true, 0, 0},
  };
  for (const Case& c : cases) {
    // A fresh record for each row, so no field carries over from the row before. Dereferencing is
    // fine because the template parses, as the record tests above show.
    PlayerRecord record = *parsePlayerRecord(playerRecordTemplate()).record;
    record.at(field::WonLost) = c.wonLost;
    record.at(field::OrganiserPermission) = c.permission;
    const auto refusal = tournamentAccessRefusal(record, settings, c.organising);
    EXPECT_EQ(refusal ? refusal->message : 0, c.message) << c.wonLost << " " << c.permission;
    EXPECT_EQ(refusal ? refusal->gamesNeeded : 0, c.gamesNeeded) << c.wonLost << " " << c.permission;
  }
}

// Only the service's own busy reply is one: another 503 may come from a proxy
// that passed the request on, and the marker inside a record is data.
TEST(BusyReply, IsTheServicesMarkerWithStatus503Only) {
  struct Case {
    int status;
    std::string_view body;
    bool busy;
  };
  // Status and body must both match. A trailing line end is tolerated, but a longer word such as
  // "klaida:perkrautas" is not the marker.
  const Case cases[] = {
      {503, "klaida:perkrauta", true},
      {503, "klaida:perkrauta\r\n", true},
      {200, "klaida:perkrauta", false},
      {429, "klaida:perkrauta", false},
      {503, "klaida:vidine", false},  // a failed hash: the request may be in any state
      {503, "", false},
      {503, "klaida:perkrautas", false},
      {503, "1500`klaida:perkrauta`", false},
      {0, "klaida:perkrauta", false},
  };
  for (const Case& c : cases) EXPECT_EQ(isBusyReply(c.status, c.body), c.busy) << c.status << " " << c.body;
}

TEST(BusyReply, TriesWaitHalfASecondDoublingAndStopAfterTheFifth) {
  const BusyRetryPolicy policy;
  struct Case {
    int busyReplies;
    std::optional<int> waitMs;
  };
  // The wait is 500 ms doubled for each further busy reply. With five tries there are four waits,
  // so the fifth busy reply gives none. They add up to 7500 ms, and a quarter more for jitter
  // makes the 9375 checked below.
  const Case cases[] = {{0, std::nullopt}, {1, 500}, {2, 1000}, {3, 2000}, {4, 4000}, {5, std::nullopt}};
  for (const Case& c : cases) EXPECT_EQ(busyRetryWaitMs(policy, c.busyReplies), c.waitMs) << c.busyReplies;
  // Jitter adds up to a quarter, never less than the wait.
  EXPECT_EQ(busyRetryWaitMs(policy, 2, 0.999), 1249);
  // The second wait is 1000 ms, so full jitter adds 250. At 0.999 the sum is 1249.75, which is cut
  // to 1249.
  EXPECT_EQ(busyRetryWaitMs(policy, 2, 1.0), 1250);
  // A jitter below zero counts as zero, so it cannot shorten the wait.
  EXPECT_EQ(busyRetryWaitMs(policy, 2, -3.0), 1000);
  // All four waits with the largest jitter: the bound on how long a user waits.
  EXPECT_EQ(longestBusyWaitMs(policy), 9375);
  // One try sends nothing again; a long policy's waits stop doubling at a minute.
  EXPECT_EQ(busyRetryWaitMs({1, 500}, 1), std::nullopt);
  // The 39th of 40 tries still has one left. Plain doubling would reach 500 times 2 to the 38th,
  // far beyond an int, so the cap must take effect before the value overflows.
  EXPECT_EQ(busyRetryWaitMs({40, 500}, 39), 60000);
}

}  // namespace
}  // namespace qv::web
