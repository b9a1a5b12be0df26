/*
 * Exercises the game record format by writing made-up games, reading them back and feeding
 * hand-made text to the parser. gameOf() collects positions from tableAt() into a SnapshotList,
 * and writeGameRecord() combines it with the names, statistics and clock into a scrambled file.
 * Full mode checks the snapshots against the stored checksum, while Info mode stops at the
 * separator line. Order matters: a list built by play has its newest snapshot at the head, one
 * read from a file its oldest. The closing tests cover the list, status code and checksum without
 * files.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "files/game_record.h"
#include "files/home.h"
#include "files/scramble.h"
#include "sim/shot.h"
#include "sim/table.h"
#include "temp_home.h"

namespace qv::files {
namespace {

using testing::TempHomeTest;

// A table of the given kind with every ball in play at a two-decimal position
// that differs per ball and per shot.
sim::TableState tableAt(sim::GameKind kind, int shot) {
  // The geometry goes in first because the ball count follows from it: 16 balls for eight-ball, 22
  // for snooker. Turn, scores and group are then derived from the shot number, so neighbouring
  // snapshots differ in their status too.
  sim::TableState s;
  s.table = sim::makeTableGeometry(kind);
  for (int i = 0; i < s.ballCount(); ++i) {
    auto& b = s.balls[static_cast<std::size_t>(i)];
    b.x = sim::roundToHundredth(40.0f + static_cast<float>(i) * 31.37f + static_cast<float>(shot) * 0.11f);
    b.y = sim::roundToHundredth(35.0f + static_cast<float>(i % 7) * 50.03f + static_cast<float>(shot) * 0.07f);
  }
  s.balls[3].x = 0.0f;  // a potted ball off the table
  s.myTurn = shot % 2 == 0;
  s.foulFlag = shot % 3 == 0;
  s.myScore = shot;
  s.opponentScore = 2 * shot;
  s.objectiveGroup = shot % 8;
  return s;
}

SnapshotList gameOf(sim::GameKind kind, int shots) {
  SnapshotList list;
  for (int k = 0; k < shots; ++k) {
    sim::TableState s = tableAt(kind, k);
    // The last position carries an end result, as a finished game does, so its status code takes
    // the finished form instead of a turn code.
    if (k == shots - 1) s.endResult = 1;
    takeSnapshot(list, s, sim::ShotParams{100 + k, 200 + k, k % 96, 490 + k % 5, 485 - k % 3});
  }
  return list;
}

GameRecordInfo infoOf(sim::GameKind kind) {
  GameRecordInfo info;
  info.player1 = "Jonas";
  // The trailing underscore is dropped when the name is stored, so tests expect "Petras" back from
  // this value.
  info.player2 = "Petras_";
  info.gameKind = static_cast<int>(kind);
  info.group = kind == sim::GameKind::EightBall ? 2 : 0;
  info.winner = 1;
  info.stats[0] = {12, 5, 1, 30, 20};
  info.stats[1] = {9, 3, 2, 25, 14};
  info.gameStartTime = 1'000'000;
  info.chatText = "Jonas: labas\nPetras: sekmes\n";
  return info;
}

RecordWriteOptions optionsWith(char separator) {
  RecordWriteOptions o;
  o.decimalSeparator = separator;
  o.now = {2026, 12, 5, 9, 7, 3};
  // Puts the end of the game 3 hours, 25 minutes and 9 seconds (12309 s) after the start time in
  // infoOf(). The calendar time above is set separately and need not agree with it.
  o.nowEpochSeconds = 1'000'000 + 3 * 3600 + 25 * 60 + 9;
  return o;
}

struct RoundTripCase {
  sim::GameKind kind;
  char separator;
};

class RecordRoundTrip : public TempHomeTest, public ::testing::WithParamInterface<RoundTripCase> {};

TEST_P(RecordRoundTrip, FullReadGivesBackEveryPositionShotAndStatus) {
  const auto [kind, separator] = GetParam();
  const SnapshotList game = gameOf(kind, 25);
  const GameRecordInfo info = infoOf(kind);
  const auto path = home() / "games" / "round.qvnt";
  const RecordWriteResult w = writeGameRecord(game, path, info, optionsWith(separator));
  ASSERT_TRUE(w.kept);

  // The plain text uses the writer's separator for positions.
  const std::string plain = scrambleBytes(slurp(path), ScrambleDirection::Restore);
  // Seven characters, five # signs plus CR LF, are skipped so that the searches cover just the
  // snapshot numbers. The statistics before them contain dots in the date whatever the separator
  // is.
  const std::string snapshotsLine = plain.substr(plain.find("#####\r\n") + 7);
  EXPECT_NE(snapshotsLine.find(separator == ',' ? ',' : '.'), std::string::npos);
  EXPECT_EQ(snapshotsLine.find(separator == ',' ? '.' : ','), std::string::npos);

  RecordReadResult r = readGameRecord(path, ReadMode::Full);
  ASSERT_TRUE(r.ok) << r.detail;
  EXPECT_EQ(r.replayName1, "Jonas");
  EXPECT_EQ(r.replayName2, "Petras");
  EXPECT_EQ(r.replayGroup, info.group);
  EXPECT_EQ(r.gameKind, static_cast<int>(kind));
  EXPECT_EQ(r.storedChecksum, r.computedChecksum);

  // Index k after a read is the k-th newest position, and the head is the
  // oldest one.
  ASSERT_EQ(r.snapshots.count(), game.count());
  ASSERT_NE(r.snapshots.head(), nullptr);
  EXPECT_EQ(r.snapshots.head()->index, game.count());
  const int balls = ballsOfKind(static_cast<int>(kind));
  for (int k = 1; k <= game.count(); ++k) {
    const PositionSnapshot* read = r.snapshots.find(k);
    // Play numbers snapshots oldest first and the file stores them newest first, so the numbering
    // reverses: with 25 shots, read index 1 matches taken index 25 and read index 25 matches taken
    // index 1.
    const PositionSnapshot* taken = game.find(game.count() - k + 1);
    ASSERT_TRUE(read && taken);
    // Exact comparison of floats works here because tableAt() rounded the positions to the two
    // decimals that the record keeps.
    for (int i = 0; i < balls; ++i) EXPECT_EQ(read->positions[static_cast<std::size_t>(i)], taken->positions[static_cast<std::size_t>(i)]);
    EXPECT_EQ(read->shot, taken->shot);
    EXPECT_EQ(read->statusCode, taken->statusCode);
  }
}

INSTANTIATE_TEST_SUITE_P(BothGamesBothSeparators, RecordRoundTrip,
                         ::testing::Values(RoundTripCase{sim::GameKind::EightBall, '.'},
                                           RoundTripCase{sim::GameKind::EightBall, ','},
                                           RoundTripCase{sim::GameKind::Snooker, '.'},
                                           RoundTripCase{sim::GameKind::Snooker, ','}));

class RecordTest : public TempHomeTest {
 protected:
  // Scrambles hand-made text on its way to disk, since readGameRecord() expects a scrambled file.
  // A test can so damage a record at a chosen character.
  std::filesystem::path writePlain(const std::string& plain, const std::string& name = "x.qvnt") {
    const auto path = home() / name;
    spit(path, scrambleBytes(plain, ScrambleDirection::Scramble));
    return path;
  }
  std::string plainOf(const std::filesystem::path& p) { return scrambleBytes(slurp(p), ScrambleDirection::Restore); }
};

TEST_F(RecordTest, CommaAndDotRecordsReadBackIdentically) {
  const SnapshotList game = gameOf(sim::GameKind::Snooker, 7);
  const GameRecordInfo info = infoOf(sim::GameKind::Snooker);
  writeGameRecord(game, home() / "dot.qvnt", info, optionsWith('.'));
  writeGameRecord(game, home() / "comma.qvnt", info, optionsWith(','));
  RecordReadResult dot = readGameRecord(home() / "dot.qvnt", ReadMode::Full);
  RecordReadResult comma = readGameRecord(home() / "comma.qvnt", ReadMode::Full);
  ASSERT_TRUE(dot.ok && comma.ok);
  EXPECT_EQ(dot.snapshots.inLinkOrder(), comma.snapshots.inLinkOrder());
  EXPECT_EQ(dot.storedChecksum, comma.storedChecksum);
}

TEST_F(RecordTest, StatisticsBlockHasEveryLabelInTheActiveLanguage) {
  GameRecordInfo info = infoOf(sim::GameKind::EightBall);
  // The end time is 90061 seconds after the start, which is one day plus 01:01:01, and the
  // duration line leaves out the whole day. Ratios are per hit and rounded: 5 / 12 gives 0,42, 3 /
  // 9 gives 0,33, 1 / 12 gives 0,08 and 2 / 9 gives 0,22.
  const std::string block = statisticsBlock(info, 24, {2026, 12, 5, 9, 7, 3}, 1'000'000 + 90061, ',');
  const std::string expected =
      text::message(54) + "Jonas - Petras\n-----------------------------\n" + text::message(56) + "Jonas\n" +
      text::message(59) + "2026.12.05;09:07:03\n" + text::message(60) + "01:01:01\n" + text::message(61) +
      "24\n-----------------------------\n" + text::message(62) + "Jonas: 12\nPetras: 9\n" + text::message(63) +
      "Jonas: 5\nPetras: 3\n" + text::message(64) + "Jonas: 0,42\nPetras: 0,33\n" + text::message(65) +
      "Jonas: 1\nPetras: 2\n" + text::message(66) + "Jonas: 0,08\nPetras: 0,22\n" + text::message(67) +
      "Jonas: 30\nPetras: 25\n" + text::message(68) + "Jonas: 20\nPetras: 14\n";
  EXPECT_EQ(block, expected);

  text::setLanguage(text::Language::Lithuanian);
  const std::string lt = statisticsBlock(info, 24, {2026, 12, 5, 9, 7, 3}, 1'000'000);
  // message() follows the active language whereas messageIn() names one, so a match on the opening
  // label proves that the block switched language.
  EXPECT_EQ(lt.substr(0, text::messageIn(text::Language::Lithuanian, 54).size()),
            text::messageIn(text::Language::Lithuanian, 54));
}

TEST_F(RecordTest, WinnerLineFollowsTheWinnerField) {
  GameRecordInfo info = infoOf(sim::GameKind::Snooker);
  const std::map<int, std::string> expected{{0, text::message(58)},
                                            {1, text::message(56) + "Jonas\n"},
                                            {2, text::message(56) + "Petras\n"},
                                            {3, text::message(57)}};
  for (const auto& [winner, line] : expected) {
    info.winner = winner;
    EXPECT_NE(statisticsBlock(info, 1, {}, 0).find(line), std::string::npos) << winner;
  }
}

TEST_F(RecordTest, PlayerWithoutHitsHasNoPerHitLines) {
  GameRecordInfo info = infoOf(sim::GameKind::EightBall);
  // With no hits a per-hit ratio would divide by zero, so those lines are left out for this player
  // while the plain counts stay.
  info.stats[1] = {0, 0, 1, 0, 0};
  const std::string block = statisticsBlock(info, 1, {}, 0);
  const std::string potted = text::message(64), fouls = text::message(65), foulsPerHit = text::message(66),
                    border = text::message(67);
  // The block is cut between two labels because "Petras: " also appears under other headings, and
  // a search over the whole text could not tell which heading lacks it.
  const std::string pottedPerHit = block.substr(block.find(potted), block.find(fouls) - block.find(potted));
  const std::string foulsPerHitPart =
      block.substr(block.find(foulsPerHit), block.find(border) - block.find(foulsPerHit));
  EXPECT_EQ(pottedPerHit, potted + "Jonas: 0.42\n");
  EXPECT_EQ(foulsPerHitPart, foulsPerHit + "Jonas: 0.08\n");
  EXPECT_NE(block.find("Petras: 1\n"), std::string::npos);  // fouls still listed
}

TEST_F(RecordTest, ChatIsKeptOnlyWhenRecordKeepingSaysSoAndNeverUploaded) {
  // Stands in for the upload service. It has to inspect the copy during the call, because
  // writeGameRecord() is expected to leave no temporary file behind.
  struct Uploader : RecordUploader {
    bool uploadRecord(const std::filesystem::path& copy, const std::string& name) override {
      existed = std::filesystem::exists(copy);
      archiveName = name;
      plain = scrambleBytes(TempHomeTest::slurp(copy), ScrambleDirection::Restore);
      return true;
    }
    bool existed = false;
    std::string archiveName, plain;
  };
  const SnapshotList game = gameOf(sim::GameKind::EightBall, 3);
  const GameRecordInfo info = infoOf(sim::GameKind::EightBall);
  const std::string chatLabel = "Chat content:";
  struct Case {
    RecordKeeping keeping;
    bool kept;
    bool hasChat;
  };
  // Uploading and keeping are independent: with Nothing the record is still sent, but no file
  // stays at the target. Chat reaches the kept file for GamesAndChat alone, and the uploaded copy
  // in none of the three cases.
  for (const Case c : {Case{RecordKeeping::GamesAndChat, true, true}, Case{RecordKeeping::Games, true, false},
                       Case{RecordKeeping::Nothing, false, false}}) {
    Uploader up;
    RecordWriteOptions o = optionsWith('.');
    o.keeping = c.keeping;
    o.upload = true;
    o.uploader = &up;
    const auto target = makeRecordFileName(o.now, info.player2);
    const RecordWriteResult w = writeGameRecord(game, target, info, o);
    EXPECT_TRUE(w.uploaded);
    EXPECT_TRUE(up.existed);
    EXPECT_EQ(up.archiveName, "Jonas-Petras");
    EXPECT_EQ(up.plain.find(chatLabel), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(home() / "inttemp.qvnt"));
    EXPECT_EQ(w.kept, c.kept);
    EXPECT_EQ(std::filesystem::exists(target), c.kept);
    if (c.kept) {
      const std::string plain = plainOf(target);
      EXPECT_EQ(plain.find(chatLabel) != std::string::npos, c.hasChat);
      EXPECT_EQ(plain.find("Jonas: labas") != std::string::npos, c.hasChat);
    }
    EXPECT_EQ(w.statistics.find(chatLabel), std::string::npos);
    // The clock in the options is fixed, so the three cases share one target name and the folder
    // must be emptied between them. For Nothing there is no file, and remove() then just returns
    // false.
    std::filesystem::remove(target);
    // Nothing but kept records stays in games/.
    EXPECT_TRUE(std::filesystem::is_empty(home() / "games"));
  }
}

TEST_F(RecordTest, NoUploadWithoutTheUploadFlag) {
  struct Never : RecordUploader {
    bool uploadRecord(const std::filesystem::path&, const std::string&) override {
      ADD_FAILURE() << "uploaded";
      return false;
    }
  } never;
  RecordWriteOptions o = optionsWith('.');
  // An uploader is supplied but the upload flag keeps its default, which shows that the flag
  // decides and not the pointer.
  o.uploader = &never;
  const RecordWriteResult w =
      writeGameRecord(gameOf(sim::GameKind::EightBall, 2), home() / "a.qvnt", infoOf(sim::GameKind::EightBall), o);
  EXPECT_TRUE(w.kept);
  EXPECT_FALSE(w.uploadAttempted);
}

TEST_F(RecordTest, ChatLinesThatLookLikeTheSeparatorOrAreLongDoNotBreakTheRecord) {
  GameRecordInfo info = infoOf(sim::GameKind::EightBall);
  const std::string longLine(250, 'x');
  // Some of these lines could pass for the separator, which is recognised by a leading # even
  // after blanks. The 99 y characters fill one piece exactly, so the next piece would begin with
  // ##z. The 250 x characters need three pieces, of 99, 99 and 52.
  info.chatText = "#####\n a#b\nok\n" + std::string(99, 'y') + "##z\n" + longLine + "\n";
  const auto path = home() / "chat.qvnt";
  ASSERT_TRUE(writeGameRecord(gameOf(sim::GameKind::EightBall, 4), path, info, optionsWith('.')).kept);

  RecordReadResult full = readGameRecord(path, ReadMode::Full);
  EXPECT_TRUE(full.ok) << full.detail;
  RecordReadResult shown = readGameRecord(path, ReadMode::Info);
  ASSERT_TRUE(shown.ok);
  for (const std::string& line : shown.infoLines) EXPECT_LE(line.size(), RecordPieceLength);
  std::string all;
  for (const std::string& line : shown.infoLines) all += line;
  EXPECT_NE(all.find(longLine), std::string::npos);  // cut into pieces, nothing lost
  EXPECT_NE(all.find("#####"), std::string::npos);
  EXPECT_NE(all.find("##z"), std::string::npos);
}

TEST_F(RecordTest, ThousandSnapshotsReadAndOneMoreIsRefused) {
  const GameRecordInfo info = infoOf(sim::GameKind::EightBall);
  writeGameRecord(gameOf(sim::GameKind::EightBall, 1000), home() / "1000.qvnt", info, optionsWith('.'));
  // Writing 1001 snapshots works; the limit of 1000 applies when a Full read collects them. Info
  // mode stops before the snapshots and so still accepts the file.
  writeGameRecord(gameOf(sim::GameKind::EightBall, 1001), home() / "1001.qvnt", info, optionsWith('.'));
  RecordReadResult ok = readGameRecord(home() / "1000.qvnt", ReadMode::Full);
  EXPECT_TRUE(ok.ok) << ok.detail;
  EXPECT_EQ(ok.snapshots.count(), 1000);
  RecordReadResult refused = readGameRecord(home() / "1001.qvnt", ReadMode::Full);
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.status, RecordStatus::DataError);
  EXPECT_TRUE(refused.snapshots.empty());
  EXPECT_TRUE(readGameRecord(home() / "1001.qvnt", ReadMode::Info).ok);
}

TEST_F(RecordTest, ChangedDigitFailsTheFullReadButNotTheInfoRead) {
  const auto path = home() / "d.qvnt";
  writeGameRecord(gameOf(sim::GameKind::Snooker, 5), path, infoOf(sim::GameKind::Snooker), optionsWith('.'));
  std::string plain = plainOf(path);
  // This digit is in the whole part of a coordinate: 40.44 becomes 41.44 and the sum moves by one.
  // A changed decimal could go unnoticed, because the checksum truncates after each pair.
  const std::size_t at = plain.find("#####\r\n") + 7 + 1;  // second digit of the first x
  ASSERT_TRUE(std::isdigit(static_cast<unsigned char>(plain[at])));
  plain[at] = plain[at] == '9' ? '1' : static_cast<char>(plain[at] + 1);
  spit(path, scrambleBytes(plain, ScrambleDirection::Scramble));

  RecordReadResult full = readGameRecord(path, ReadMode::Full);
  EXPECT_FALSE(full.ok);
  EXPECT_EQ(full.status, RecordStatus::DataError);
  EXPECT_NE(full.storedChecksum, full.computedChecksum);
  EXPECT_TRUE(full.snapshots.empty());
  RecordReadResult info = readGameRecord(path, ReadMode::Info);
  EXPECT_TRUE(info.ok);
  EXPECT_TRUE(info.viewEnabled);
  EXPECT_NE(info.infoText.find(text::message(62)), std::string::npos);
}

TEST_F(RecordTest, FileWithoutSeparatorIsCorrupted) {
  const auto path = writePlain("123\r\nJonas\r\nPetras\r\n0\r\n1\r\nsome text\r\nmore text\r\n");
  RecordReadResult info = readGameRecord(path, ReadMode::Info);
  // Info mode still returns ok and puts a message in the text, so a caller has to look at the
  // status and viewEnabled to notice the damage. Full mode fails outright.
  EXPECT_TRUE(info.ok);
  EXPECT_EQ(info.status, RecordStatus::Corrupted);
  EXPECT_EQ(info.infoText, text::message(MessageCorruptedFile));
  EXPECT_FALSE(info.viewEnabled);
  RecordReadResult full = readGameRecord(path, ReadMode::Full);
  EXPECT_FALSE(full.ok);
  EXPECT_TRUE(full.snapshots.empty());
}

TEST_F(RecordTest, MalformedFilesFailClearly) {
  struct Case {
    const char* what;
    std::string plain;
    RecordStatus status;
  };
  // A header whose stored checksum is 0. It ends with the separator, so whatever a case appends is
  // parsed as snapshot numbers.
  const std::string head = "0\r\nA\r\nB\r\n0\r\n1\r\nstats\r\n#####\r\n";
  // Corrupted is expected when the header or separator can't be read, DataError when the header
  // parses but its kind or the numbers after it are refused. In the last case 1.00 sums to 1
  // against a stored 0.
  const Case cases[] = {
      {"empty file", "", RecordStatus::Corrupted},
      {"checksum not a number", "abc\r\nA\r\nB\r\n0\r\n1\r\n#####\r\n", RecordStatus::Corrupted},
      {"kind not a number", "0\r\nA\r\nB\r\n0\r\nx\r\n#####\r\n", RecordStatus::Corrupted},
      {"unknown kind", "0\r\nA\r\nB\r\n0\r\n7\r\n#####\r\n1 ", RecordStatus::DataError},
      {"letters in a position", head + "12.5x 3 ", RecordStatus::DataError},
      {"exponent", head + "1e5 ", RecordStatus::DataError},
      {"huge position", head + "99999999999 ", RecordStatus::DataError},
      {"nan", head + "nan ", RecordStatus::DataError},
      {"integer overflow", head + std::string(32 * 2, '0').replace(0, 1, "1") + " ", RecordStatus::DataError},
      {"checksum wrong", head + "1.00 ", RecordStatus::DataError},
  };
  for (const Case& c : cases) {
    RecordReadResult r = parseGameRecord(c.plain, ReadMode::Full);
    EXPECT_FALSE(r.ok) << c.what;
    EXPECT_EQ(r.status, c.status) << c.what;
    EXPECT_TRUE(r.snapshots.empty()) << c.what;
    EXPECT_FALSE(r.detail.empty()) << c.what;
  }
  EXPECT_EQ(readGameRecord(home() / "missing.qvnt", ReadMode::Info).status, RecordStatus::Unreadable);
}

TEST_F(RecordTest, TruncatedLastSnapshotKeepsZerosAndIsJudgedByTheChecksum) {
  // 16 pairs and 6 integers make a snapshot; here the last four integers are
  // missing and count as zero.
  std::string values;
  for (int i = 0; i < 32; ++i) values += "1.00 ";
  values += "5 7";
  // Each of the 16 pairs adds 1 + 1, giving 32, and the integers 5 and 7 add 12, so the stored
  // checksum is 44. The missing integers add nothing, which is why the record still passes.
  const std::string plain = std::to_string(32 + 12) + "\r\nA\r\nB\r\n0\r\n1\r\n#####\r\n" + values;
  RecordReadResult r = parseGameRecord(plain, ReadMode::Full);
  ASSERT_TRUE(r.ok) << r.detail;
  ASSERT_EQ(r.snapshots.count(), 1);
  EXPECT_EQ(r.snapshots.head()->shot, (sim::ShotParams{5, 7, 0, 0, 0}));
}

TEST_F(RecordTest, InfoReadCutsLongLinesIntoPiecesAndStopsAtTheSeparator) {
  const std::string longLine = std::string(99, 'a') + std::string(51, 'b');
  const std::string plain = "0\r\nA\r\nB\r\n0\r\n1\r\n" + longLine + "\r\nshort\n\r\n  #sep\r\nafter\r\n";
  RecordReadResult r = parseGameRecord(plain, ReadMode::Info);
  ASSERT_TRUE(r.ok);
  EXPECT_TRUE(r.viewEnabled);
  EXPECT_EQ(r.infoLines, (std::vector<std::string>{std::string(99, 'a'), std::string(51, 'b'), "short", ""}));
  // Pieces are joined with line feeds between them, so the last one here comes from the empty
  // fourth piece and isn't a terminator.
  EXPECT_EQ(r.infoText, std::string(99, 'a') + "\n" + std::string(51, 'b') + "\nshort\n");
}

TEST_F(RecordTest, InfoLinesAreCappedButTheSeparatorIsStillFound) {
  std::string plain = "0\r\nA\r\nB\r\n0\r\n1\r\n";
  // Empty lines count towards the cap, yet scanning goes on past it: the view is enabled because
  // the separator, 500 lines beyond the cap, was still met.
  for (std::size_t i = 0; i < MaxInfoLines + 500; ++i) plain += "\r\n";
  plain += "#####\r\n";
  RecordReadResult r = parseGameRecord(plain, ReadMode::Info);
  EXPECT_TRUE(r.ok);
  EXPECT_TRUE(r.viewEnabled);
  EXPECT_EQ(r.infoLines.size(), MaxInfoLines);
}

TEST_F(RecordTest, OversizedFileIsRefusedUnread) {
  // One byte over the limit is enough. The status is Unreadable, as for a missing file, though the
  // text shown is the corrupted-file message.
  spit(home() / "big.qvnt", std::string(MaxRecordFileBytes + 1, ' '));
  RecordReadResult r = readGameRecord(home() / "big.qvnt", ReadMode::Info);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.status, RecordStatus::Unreadable);
  EXPECT_EQ(r.infoText, text::message(MessageCorruptedFile));
}

TEST_F(RecordTest, EmptyOpponentNameSurvivesTheRoundTrip) {
  GameRecordInfo info = infoOf(sim::GameKind::EightBall);
  // An empty name must still take up its header line. If that line were skipped, the group 2 would
  // be read as the name and the kind 1 as the group.
  info.player2 = "";
  const auto path = home() / "empty.qvnt";
  writeGameRecord(gameOf(sim::GameKind::EightBall, 3), path, info, optionsWith('.'));
  RecordReadResult r = readGameRecord(path, ReadMode::Full);
  ASSERT_TRUE(r.ok) << r.detail;
  EXPECT_EQ(r.replayName2, "");
  EXPECT_EQ(r.replayGroup, 2);
  EXPECT_EQ(r.gameKind, 1);
}

TEST_F(RecordTest, RecordFileNames) {
  const LocalDateTime t{2026, 3, 4, 5, 6, 7};
  const std::string stamp = "2026-03-04_05-06-07_";
  struct Case {
    std::string opponent, expected;
  };
  // One trailing underscore is dropped, and a name left empty becomes NIEKAS, so "_" gets it too.
  // Characters reserved by file systems turn into underscores, two dots can stay because the time
  // stamp precedes them, and long names are cut at 64 characters.
  const Case cases[] = {
      {"Petras", "Petras"},
      {"Petras_", "Petras"},
      {"Petras__", "Petras_"},
      {"", "NIEKAS"},
      {"_", "NIEKAS"},
      {"a/b\\c:d*e?f\"g<h>i|j", "a_b_c_d_e_f_g_h_i_j"},
      {"..", ".."},
      {"\xE0\xF0uolas", "\xC4\x85\xC5\xA1uolas"},  // Windows-1257 a-ogonek, s-caron
      {std::string(100, 'n'), std::string(64, 'n')},
  };
  for (const Case& c : cases) EXPECT_EQ(recordFileName(t, c.opponent), stamp + c.expected + ".qvnt") << c.opponent;

  const auto full = makeRecordFileName(t, "Petras_");
  EXPECT_EQ(full, home() / "games" / (stamp + "Petras.qvnt"));
  EXPECT_TRUE(std::filesystem::is_directory(home() / "games"));
}

TEST_F(RecordTest, StoredOpponentNameLosesOneTrailingUnderscore) {
  GameRecordInfo info = infoOf(sim::GameKind::EightBall);
  for (const auto& [given, stored] : {std::pair{"Petras_", "Petras"}, std::pair{"Petras__", "Petras_"}}) {
    info.player2 = given;
    const auto path = home() / "u.qvnt";
    writeGameRecord(gameOf(sim::GameKind::EightBall, 2), path, info, optionsWith('.'));
    EXPECT_EQ(readGameRecord(path, ReadMode::Info).replayName2, stored);
  }
}

TEST_F(RecordTest, DumpRecordShowsEverything) {
  const auto path = home() / "dump.qvnt";
  const SnapshotList game = gameOf(sim::GameKind::Snooker, 4);
  writeGameRecord(game, path, infoOf(sim::GameKind::Snooker), optionsWith(','));
  const RecordDump d = dumpRecord(path);
  EXPECT_TRUE(d.readable && d.hasSeparator && d.checksumOk) << d.error;
  EXPECT_EQ(d.player1, "Jonas");
  EXPECT_EQ(d.player2, "Petras");
  EXPECT_EQ(d.gameKind, 2);
  EXPECT_NE(d.statistics.find("Chat content:"), std::string::npos);
  ASSERT_EQ(d.snapshots.size(), 4u);
  EXPECT_EQ(d.snapshots.front().index, 1);
  EXPECT_EQ(d.snapshots.front().shot, game.head()->shot);  // newest first
  EXPECT_EQ(dumpRecord(home() / "nope.qvnt").readable, false);
}

TEST(SnapshotList, IndexesFindAndFree) {
  SnapshotList list;
  PositionSnapshot buffer;
  buffer.statusCode = 77;
  EXPECT_FALSE(findSnapshot(list, 1, buffer));
  EXPECT_EQ(buffer.statusCode, 77);  // untouched when absent

  const sim::TableState s = tableAt(sim::GameKind::EightBall, 1);
  for (int k = 0; k < 3; ++k) takeSnapshot(list, s, sim::ShotParams{k, k, k, k, k});
  EXPECT_EQ(list.count(), 3);
  EXPECT_EQ(list.head()->index, 3);
  EXPECT_EQ(list.head()->shot.aimX, 2);
  // Indexes start at 1 while k starts at 0, so index 2 is the snapshot taken with k = 1.
  ASSERT_TRUE(findSnapshot(list, 2, buffer));
  EXPECT_EQ(buffer.shot.aimX, 1);
  EXPECT_EQ(buffer.positions[5], (BallPosition{s.balls[5].x, s.balls[5].y}));
  EXPECT_EQ(buffer.positions[16], BallPosition{});  // eight-ball uses 16 balls
  buffer.statusCode = 77;
  EXPECT_FALSE(findSnapshot(list, 4, buffer));
  EXPECT_EQ(buffer.statusCode, 77);

  freeSnapshots(list);
  EXPECT_EQ(list.count(), 0);
  EXPECT_EQ(list.head(), nullptr);
  // Numbering restarts at 1 once the list has been freed, and the same list object can be filled
  // again.
  takeSnapshot(list, s, {});
  EXPECT_EQ(list.head()->index, 1);
}

TEST(SnapshotList, PlacementEntryHoldsThePositionsFromBeforeTheDrag) {
  sim::TableState s = tableAt(sim::GameKind::Snooker, 2);
  // The saved copy keeps ball 0 at x = 40.22, and that is recorded instead of the dragged 150. The
  // new place travels in the first two shot fields, and a foul on my turn gives base code 3.
  s.savedBalls = s.balls;
  s.balls[0].x = 150.0f;  // dragged
  s.foulFlag = true;
  s.myTurn = true;
  SnapshotList list;
  takePlacementSnapshot(list, s, 150, 200);
  PositionSnapshot e;
  ASSERT_TRUE(findSnapshot(list, 1, e));
  EXPECT_EQ(e.positions[0].x, s.savedBalls[0].x);
  EXPECT_EQ(e.positions[21], (BallPosition{s.savedBalls[21].x, s.savedBalls[21].y}));
  EXPECT_EQ(e.shot, (sim::ShotParams{150, 200, 0, 0, 0}));
  EXPECT_EQ(unpackStatus(sim::GameKind::Snooker, e.statusCode).base, 3);
}

TEST(StatusCode, EightBallTurnCodesAndResults) {
  sim::TableState s;
  s.table = sim::makeTableGeometry(sim::GameKind::EightBall);
  struct Case {
    bool myTurn, foul;
    int endResult, code;
  };
  // While the game runs the code is 1 or 2 by turn, plus 2 for a foul. An end result overrides
  // both and gives 4 + endResult, so result 1 is 5 even with the foul flag set.
  const Case cases[] = {{true, false, 0, 1},  {false, false, 0, 2}, {true, true, 0, 3}, {false, true, 0, 4},
                        {false, true, 1, 5},  {true, false, 2, 6},  {true, true, 3, 7}};
  for (const Case& c : cases) {
    s.myTurn = c.myTurn;
    s.foulFlag = c.foul;
    s.endResult = c.endResult;
    EXPECT_EQ(statusCode(s), c.code);
    EXPECT_EQ(unpackStatus(sim::GameKind::EightBall, c.code).base, c.code);
  }
}

TEST(StatusCode, SnookerPacksScoresAndBallOn) {
  sim::TableState s;
  s.table = sim::makeTableGeometry(sim::GameKind::Snooker);
  struct Case {
    int mine, theirs, ballOn;
    bool myTurn, foul;
    int endResult;
    std::int32_t code;
  };
  // The code is score1 * 100000 + score2 * 100 + ballOn * 10 + base, with base as in eight-ball.
  // For 57, 12, ball 3 and the opponent's turn that is 5700000 + 1200 + 30 + 2 = 5701232. The
  // second score has three digits of room and the ball on has one, so 999 and 7 still fit.
  const Case cases[] = {
      {0, 0, 1, true, true, 0, 13},
      {57, 12, 3, false, false, 0, 5701232},
      {147, 999, 7, false, true, 0, 14799974},
      {80, 44, 0, true, false, 1, 8004405},
      {3, 70, 2, true, false, 2, 307026},
  };
  for (const Case& c : cases) {
    s.myScore = c.mine;
    s.opponentScore = c.theirs;
    s.objectiveGroup = c.ballOn;
    s.myTurn = c.myTurn;
    s.foulFlag = c.foul;
    s.endResult = c.endResult;
    EXPECT_EQ(statusCode(s), c.code);
    const StatusFields f = unpackStatus(sim::GameKind::Snooker, c.code);
    EXPECT_EQ(f.score1, c.mine);
    EXPECT_EQ(f.score2, c.theirs);
    EXPECT_EQ(f.ballOn, c.ballOn);
    EXPECT_EQ(packStatus(sim::GameKind::Snooker, f), c.code);
  }
}

TEST(Checksum, TruncatesAfterEveryPairAndAddsTheIntegers) {
  SnapshotList list;
  PositionSnapshot a;
  a.positions[0] = {100.75f, 200.5f};   // 301.25 -> 301
  a.positions[1] = {0.5f, 0.25f};       // 301.75 -> 301
  a.shot = {1, 2, 3, 4, 5};
  a.statusCode = 6;  // + 21 -> 322
  list.link(a);
  EXPECT_EQ(snapshotChecksum(list, 2), 322);
  PositionSnapshot b;
  b.positions[0] = {-400.5f, 0.0f};  // linked later, so walked first: -400
  list.link(b);
  // From the head: trunc(-400.5) = -400; trunc(-400 + 301.25) = -98;
  // trunc(-98 + 0.75) = -97; + 21 = -76. The other order would give -78.
  EXPECT_EQ(snapshotChecksum(list, 2), -76);
  // Link order starts with a, so the sum is 322 when b is reached: trunc(322 - 400.5) = -78, and
  // b's zeros add nothing. Because the order changes the result, writer and reader must add the
  // snapshots in the same order.
  EXPECT_EQ(checksumOf({&list.inLinkOrder()[0], &list.inLinkOrder()[1]}, 2), -78);
}

}  // namespace
}  // namespace qv::files
