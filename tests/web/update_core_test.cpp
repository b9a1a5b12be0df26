// The update's pure parts: the version and size replies, the decision, the
// texts, the signature over version and bytes, the hand-over script.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "support/files.h"
#include "text/cp1257.h"
#include "text/messages.h"
#include "web/build_signature.h"
#include "web/program_update.h"

namespace qv::web {
namespace {

using namespace update;

// Checks the logic of a program update in the order an update goes through it: reading the
// service's offer, deciding whether it is needed, showing texts and progress, verifying the
// signature, and handing over to the new file by a shell script. Nearly all of it compares plain
// values, and only the script run touches the disk and starts a process. Cases that compare user
// texts choose the language first, because it is shared by the whole process. The signature cases
// share a fixture that makes a new key pair for each test.
TEST(VersionReply, Parsing) {
  const struct {
    const char* reply;
    std::optional<VersionOffer> offer;
  } cases[] = {
      {"0", std::nullopt},
      {"", std::nullopt},
      {"Naujausia|Newest^152^150", VersionOffer{"Naujausia\nNewest", 152, 150}},
      {"^152^152", VersionOffer{"", 152, 152}},
      {"a|b|^999^100", VersionOffer{"a\nb\n", 999, 100}},
      {"new^152", std::nullopt},             // no lowest
      {"new^152^150^9", std::nullopt},       // a third "^" makes the lowest not a number
      {"new^150^152", std::nullopt},         // newest below lowest
      {"new^1520^150", std::nullopt},        // not three digits
      {"new^99^99", std::nullopt},           // below the range
      {"new^-152^150", std::nullopt},
      {"new^+152^150", std::nullopt},
      {"new^ 152^150", std::nullopt},
      {"new^152^150\n", std::nullopt},
      {"new^^150", std::nullopt},
      {"new^15a^150", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parseVersionReply(c.reply), c.offer) << c.reply;
}

// Below lowest the update is required, from lowest to just under newest it is optional, and
// otherwise there is none. With own version 151, an offer of 152 with lowest 152 is required, but
// with lowest 151 it is optional.
TEST(VersionReply, Decision) {
  const struct {
    int newest, lowest, own;
    UpdateNeed need;
  } cases[] = {
      {152, 152, 151, UpdateNeed::Required},
      {152, 150, 151, UpdateNeed::Optional},
      {152, 151, 151, UpdateNeed::Optional},
      {151, 151, 151, UpdateNeed::None},
      {150, 100, 151, UpdateNeed::None},  // the service is behind this client
  };
  for (const auto& c : cases)
    EXPECT_EQ(updateNeed({"", c.newest, c.lowest}, c.own), c.need) << c.newest << " " << c.lowest << " " << c.own;
}

TEST(VersionReply, OfferTextsShowDottedVersionsAndWhatsNew) {
  text::setLanguage(text::Language::English);
  const VersionOffer offer{"Faster\nBetter", 152, 150};
  EXPECT_EQ(offerText(MsgNewVersionLine, offer, 151),
            "New version 1.52 of Quorvanta is available (current is 1.51).\nWhat's new in this version:\nFaster\nBetter");
  // Searching backwards from position 0 can only match at the very start, so this checks a prefix
  // and leaves the rest of the text open.
  EXPECT_EQ(offerText(MsgUpdateRequired, offer, 151).rfind(
                "New version 1.52 of Quorvanta is available (current is 1.51). In order to play, update is NECESSARY.\n"
                "What's new in this version:\n\nFaster\nBetter\n",
                0),
            0u);
  // A "%s" in the service's text is printed, never filled.
  EXPECT_NE(offerText(MsgUpdateOptional, {"50%s off", 152, 150}, 151).find("50%s off"), std::string::npos);
}

TEST(SizeReply, Parsing) {
  // The whole reply must be decimal digits for a number from 1 to MaxProgramBytes. A sign, a
  // blank, a line break or a value too big for 64 bits gives no size.
  const struct {
    const char* reply;
    std::optional<std::uint64_t> size;
  } cases[] = {
      {"1234", 1234},
      {"1", 1},
      {"268435456", MaxProgramBytes},
      {"268435457", std::nullopt},  // over the cap
      {"0", std::nullopt},
      {"", std::nullopt},
      {"-5", std::nullopt},
      {"12 34", std::nullopt},
      {"1234\n", std::nullopt},
      {"0x10", std::nullopt},
      {"99999999999999999999", std::nullopt},
      {"PR1", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parseProgramSize(c.reply), c.size) << c.reply;
}

TEST(SizeReply, GaugeAndText) {
  text::setLanguage(text::Language::English);
  // A megabyte is 1048576 bytes here, so 1572864 gives 1.50, and 1000 bytes round down to 0.00.
  EXPECT_EQ(downloadText(1572864), "Receiving program file(1.50MB):");
  EXPECT_EQ(downloadText(1000), "Receiving program file(0.00MB):");
  EXPECT_EQ(downloadPercent(0, 200), 0);
  // 199 of 200 is 99.5 percent and is cut to 99, so the gauge reads 100 only when everything has
  // arrived.
  EXPECT_EQ(downloadPercent(199, 200), 99);
  EXPECT_EQ(downloadPercent(200, 200), 100);
  // Receiving more than announced stays at 100.
  EXPECT_EQ(downloadPercent(300, 200), 100);
  // The product 268435455 * 100 does not fit in 32 bits, so this also guards the width of the
  // arithmetic.
  EXPECT_EQ(downloadPercent(MaxProgramBytes - 1, MaxProgramBytes), 99);
  // A total of zero gives 0 instead of a division by zero.
  EXPECT_EQ(downloadPercent(5, 0), 0);
}

// The library has to be started before keys are made. If that fails, the assertion in SetUp keeps
// the test body from running with the zeroed keys.
class Signatures : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(signing::startSodium());
    signing::generateKeyPair(publicKey_, secretKey_);
  }
  signing::PublicKey publicKey_{};
  signing::SecretKey secretKey_{};
};

TEST_F(Signatures, OnlyTheSignedVersionBytesAndKeyPass) {
  // The literal is in two parts because a hex escape takes in every hex digit that follows:
  // written together, the E of ELF would become part of the escape.
  const std::string build = "\x7f" "ELF a small program";
  const signing::Signature signature = signing::sign(secretKey_, 152, signing::digestOf(build));
  EXPECT_TRUE(signing::verify(publicKey_, signature, 152, signing::digestOf(build)));

  std::string tampered = build;
  // Flips a single bit, the smallest change the digest has to notice.
  tampered[5] ^= 1;
  EXPECT_FALSE(signing::verify(publicKey_, signature, 152, signing::digestOf(tampered)));
  EXPECT_FALSE(signing::verify(publicKey_, signature, 152, signing::digestOf(build.substr(1))));
  EXPECT_FALSE(signing::verify(publicKey_, signature, 153, signing::digestOf(build)));  // another version
  EXPECT_FALSE(signing::verify(signing::builtInPublicKey(), signature, 152, signing::digestOf(build)));
  // One matching key anywhere in the list is enough, here the second. An empty list, as in the
  // next check, accepts nothing.
  EXPECT_TRUE(signing::verifyAny({signing::builtInPublicKey(), publicKey_}, signature, 152, signing::digestOf(build)));
  EXPECT_FALSE(signing::verifyAny({}, signature, 152, signing::digestOf(build)));
  EXPECT_EQ(signing::publicKeyOf(secretKey_), publicKey_);
}

TEST_F(Signatures, DigestInPiecesEqualsWhole) {
  const std::string bytes(100000, 'q');
  signing::DigestBuilder pieces;
  // The uneven split, 3 bytes and then 99997, shows that the digest does not depend on how a
  // download happens to be cut up.
  pieces.add(std::string_view(bytes).substr(0, 3));
  pieces.add(std::string_view(bytes).substr(3));
  EXPECT_EQ(pieces.finish(), signing::digestOf(bytes));
}

TEST_F(Signatures, SignatureFile) {
  const signing::Signature signature = signing::sign(secretKey_, 152, signing::digestOf("x"));
  const std::string file = signing::signatureFileText(signature);
  // 128 hex digits and a line break.
  EXPECT_EQ(file.size(), 129u);
  EXPECT_EQ(signing::parseSignatureFile(file), signature);
  // The line ending may be LF, CRLF or absent, but nothing may follow it. 127 digits, a second
  // line break or a character that is not hex give no signature.
  EXPECT_EQ(signing::parseSignatureFile(file.substr(0, 128) + "\r\n"), signature);
  EXPECT_EQ(signing::parseSignatureFile(file.substr(0, 128)), signature);
  EXPECT_FALSE(signing::parseSignatureFile(file.substr(0, 127)));
  EXPECT_FALSE(signing::parseSignatureFile(file + "\n"));
  EXPECT_FALSE(signing::parseSignatureFile("z" + file.substr(1)));
  EXPECT_FALSE(signing::parseSignatureFile(""));
}

TEST_F(Signatures, KeyListOnlyAddsWellFormedKeys) {
  const std::string hex = signing::hexOf(publicKey_);
  // Line breaks and commas separate entries, and "#" drops the rest of its line. The key at the
  // start and the one at the end are both kept, although they are equal, so duplicates are not
  // merged. The short entry and the one ending in "g" are the two rejected; the empty piece before
  // the comma is not counted.
  const signing::KeyList list =
      signing::parseKeyList("# test keys\n" + hex + " # ours\n,deadbeef\n" + hex.substr(0, 63) + "g\n" + hex);
  EXPECT_EQ(list.keys.size(), 2u);
  EXPECT_EQ(list.rejected, 2);
  EXPECT_TRUE(signing::parseKeyList("").keys.empty());
  EXPECT_TRUE(signing::parseKeyList("#" + hex).keys.empty());
}

TEST(HandOverScript, QuotesEveryPath) {
  // Inside single quotes the shell expands nothing, so only the single quote itself needs care: it
  // closes the quoting, adds an escaped quote and opens it again. An empty text must still become
  // '' or the argument would vanish.
  const struct {
    const char* text;
    const char* quoted;
  } cases[] = {
      {"plain", "'plain'"},
      {"", "''"},
      {"it's", "'it'\\''s'"},
      {"$(rm -rf ~) `x` \"y\"; z", "'$(rm -rf ~) `x` \"y\"; z'"},
      {"a\nb", "'a\nb'"},
  };
  for (const auto& c : cases) EXPECT_EQ(shellQuote(c.text), c.quoted) << c.text;
}

TEST(HandOverScript, NamesItsTargetVersion) {
  // The version can be read back from the script's own text, so a script found later tells which
  // update it was meant to install.
  EXPECT_EQ(handOverTarget(handOverScript(42, "/a/new", "/a/old", 152)), 152);
  EXPECT_FALSE(handOverTarget("#!/bin/sh\nmv a b\n"));
  EXPECT_FALSE(handOverTarget("# installs version 15\n"));
  EXPECT_FALSE(handOverTarget(""));
  EXPECT_TRUE(updateInstalled(152, 152));
  EXPECT_FALSE(updateInstalled(152, 151));
  // Without a readable target the update does not count as installed.
  EXPECT_FALSE(updateInstalled(std::nullopt, 151));
}

// The script run by a real shell on paths that would break careless quoting:
// the new file replaces the program, the program starts, nothing else runs.
TEST(HandOverScript, RunsUnderShWithAwkwardPaths) {
  const test::TempDir dir("handover");
  const std::filesystem::path folder = dir.path() / "it's a $(dir) `x`";
  std::filesystem::create_directories(folder);
  const std::filesystem::path program = folder / "quorvanta";
  const std::filesystem::path update = folder / "quorvanta.update";
  const std::filesystem::path marker = folder / "started";
  // Both programs write a word into a file beside themselves, so the marker tells which of them
  // was started under the program's name.
  test::spit(program, "#!/bin/sh\necho old > \"$(dirname \"$0\")/started\"\n");
  test::spit(update, "#!/bin/sh\necho new > \"$(dirname \"$0\")/started\"\n");
  std::filesystem::permissions(update, std::filesystem::perms::owner_all);
  const std::filesystem::path script = folder / "quorvanta-update.sh";
  // A process that has already ended: the script does not wait.
  test::spit(script, handOverScript(999999999, update.string(), program.string(), 152));
  // The path is quoted here too, because system passes the command through a shell of its own.
  const std::string command = "/bin/sh " + shellQuote(script.string());
  const int status = std::system(command.c_str());
  // The exit status is meaningful only if the shell ended normally and was not killed by a signal.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_FALSE(std::filesystem::exists(update));
  EXPECT_EQ(test::slurp(marker), "new\n");
  EXPECT_FALSE(std::filesystem::exists(folder.parent_path() / "x"));
}

TEST(LoginNote, HoldsTimeAndNameButNoPassword) {
  text::setLanguage(text::Language::English);
  const std::string note = loginNote("2026.12.17;13:05:09", "Jonas");
  EXPECT_NE(note.find("version update, 2026.12.17;13:05:09\n"), std::string::npos);
  EXPECT_NE(note.find("\nuser name: Jonas\n"), std::string::npos);
  // The colon matters: the note does mention the password in a sentence, checked next, but must
  // have no field for it. loginNote is given only the time and the name.
  EXPECT_EQ(note.find("password:"), std::string::npos);
  EXPECT_NE(note.find("password stays in the password store"), std::string::npos);
}

}  // namespace
}  // namespace qv::web
