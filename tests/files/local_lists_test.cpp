/*
 * Checks the small text files kept in the home folder, namely developer flags, the ignore list and
 * pending losses, and how that folder itself is found. Tests put raw text on disk with spit(),
 * call the list functions and compare the resulting bytes with slurp(). Within a test the steps
 * build on what earlier calls left on disk, so their order matters.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include "files/home.h"
#include "files/local_lists.h"
#include "temp_home.h"

namespace qv::files {
namespace {

using testing::TempHomeTest;

TEST_F(TempHomeTest, HomeFolderFollowsTheEnvironment) {
  EXPECT_EQ(homeDir(), home());
  EXPECT_EQ(gamesDir(), home() / "games");
  EXPECT_TRUE(std::filesystem::is_directory(home() / "games"));

  // getenv() may return storage that a later setenv() overwrites, so both values are copied into
  // strings before the variables change.
  const std::string savedXdg = getenv("XDG_DATA_HOME") ? getenv("XDG_DATA_HOME") : "";
  const std::string savedHome = getenv("HOME") ? getenv("HOME") : "";
  ::unsetenv("QUORVANTA_HOME");
  ::setenv("XDG_DATA_HOME", (home() / "xdg").c_str(), 1);
  EXPECT_EQ(homeDir(), home() / "xdg" / "quorvanta");
  EXPECT_TRUE(std::filesystem::is_directory(home() / "xdg" / "quorvanta"));
  ::setenv("XDG_DATA_HOME", "relative/ignored", 1);
  ::setenv("HOME", (home() / "user").c_str(), 1);
  // A relative XDG_DATA_HOME is passed over, and the folder falls back to .local/share below HOME.
  EXPECT_EQ(homeDir(), home() / "user" / ".local" / "share" / "quorvanta");

  if (savedXdg.empty()) ::unsetenv("XDG_DATA_HOME"); else ::setenv("XDG_DATA_HOME", savedXdg.c_str(), 1);
  ::setenv("HOME", savedHome.c_str(), 1);
}

TEST(DeveloperFlags, WordsAreJoinedBeforeSearching) {
  struct Case {
    std::string text;
    DeveloperFlags flags;
  };
  // Spaces, tabs and line ends are dropped before a substring search, so the fifth text is
  // searched as forcesoftdrawsuperrengejas and sets two flags. Extra letters around a word don't
  // matter, but a missing last letter does.
  const Case cases[] = {
      {"", {}},
      {"neatjungti", {true, false, false}},
      {"neat jungti", {true, false, false}},
      {"neat\r\njungti\r\n", {true, false, false}},
      {"force soft\tdraw super rengejas", {false, true, true}},
      {"xxneatjungtixx forcesoftdraw", {true, true, false}},
      {"neatjungt", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(parseDeveloperFlags(c.text), c.flags) << c.text;
}

TEST_F(TempHomeTest, DeveloperFlagsFile) {
  EXPECT_EQ(developerFlagsPath(), home() / "cheats.txt");
  EXPECT_EQ(readDeveloperFlags(developerFlagsPath()), DeveloperFlags{});
  spit(developerFlagsPath(), "superrenge\njas\n");
  EXPECT_TRUE(readDeveloperFlags(developerFlagsPath()).organiseAll);
}

TEST_F(TempHomeTest, IgnoreList) {
  const auto path = ignoreListPath();
  EXPECT_TRUE(loadIgnoreList(path).empty());
  ASSERT_TRUE(ensureIgnoreListFile(path));
  EXPECT_EQ(slurp(path), "");

  EXPECT_TRUE(addToIgnoreList(path, "Jonas"));
  EXPECT_TRUE(addToIgnoreList(path, "Petras"));
  // False means the name was already listed; the file keeps a single Jonas line.
  EXPECT_FALSE(addToIgnoreList(path, "Jonas"));
  EXPECT_EQ(slurp(path), "Jonas\r\nPetras\r\n");
  EXPECT_TRUE(removeFromIgnoreList(path, "Jonas"));
  EXPECT_FALSE(removeFromIgnoreList(path, "Jonas"));
  EXPECT_EQ(loadIgnoreList(path), std::vector<std::string>{"Petras"});

  spit(path, "a\r\n\r\n  b \nc");  // blank lines and LF-only ends from hand edits
  EXPECT_EQ(loadIgnoreList(path), (std::vector<std::string>{"a", "b", "c"}));
  ASSERT_TRUE(ensureIgnoreListFile(path));
  EXPECT_EQ(loadIgnoreList(path).size(), 3u);  // an existing list is kept
}

class PendingLossTest : public TempHomeTest {
 protected:
  std::filesystem::path file() const { return pendingLossPath(home(), "abc", 1); }
};

TEST_F(PendingLossTest, NameOfTheFile) {
  EXPECT_EQ(pendingLossPath("/t", "abc", 1), std::filesystem::path("/t/abcrepun1.txt"));
  // Slashes and the leading dot become underscores, which keeps the file inside the folder:
  // "../x/y" turns into "_._x_y".
  EXPECT_EQ(pendingLossPath("/t", "../x/y", 2), std::filesystem::path("/t/_._x_yrepun2.txt"));
}

TEST_F(PendingLossTest, AppendReadFirstAndRemoveFirstMatchOnly) {
  EXPECT_EQ(readFirstPendingLoss(file()), std::nullopt);
  ASSERT_TRUE(appendPendingLoss(file(), "Jonas^1500_"));
  ASSERT_TRUE(appendPendingLoss(file(), "Petras^1620_"));
  ASSERT_TRUE(appendPendingLoss(file(), "Jonas^1510_"));
  EXPECT_EQ(slurp(file()), "Jonas^1500_\nPetras^1620_\nJonas^1510_\n");
  EXPECT_EQ(readFirstPendingLoss(file()), "Jonas^1500_");

  // Matched by the name part, whatever the rating.
  ASSERT_TRUE(removePendingLoss(file(), "Jonas^1999"));
  // Just the first Jonas goes; the 1510 entry further down stays until a later call.
  EXPECT_EQ(slurp(file()), "Petras^1620_\nJonas^1510_\n");
  ASSERT_TRUE(removePendingLoss(file(), "Petras"));
  ASSERT_TRUE(removePendingLoss(file(), "Jonas^1510_"));
  EXPECT_FALSE(std::filesystem::exists(file()));  // emptied files are deleted
}

TEST_F(PendingLossTest, WordsAfterAShortOneAreDropped) {
  // Removal rewrites the file even when no name matches, and copying stops at the two-letter word,
  // so Petras goes too while the call still returns true.
  spit(file(), "Jonas^1500\nab\nPetras^1620\n");
  ASSERT_TRUE(removePendingLoss(file(), "Nobody^1000"));
  EXPECT_EQ(slurp(file()), "Jonas^1500\n");
}

TEST_F(PendingLossTest, EmptyFileIsDeletedWhenRead) {
  spit(file(), " \n");
  EXPECT_EQ(readFirstPendingLoss(file()), std::nullopt);
  EXPECT_FALSE(std::filesystem::exists(file()));
}

TEST_F(PendingLossTest, SymlinksInTheSharedFolderAreNotFollowed) {
  const auto victim = home() / "victim.txt";
  spit(victim, "precious\n");
  std::filesystem::create_symlink(victim, file());
  // Both calls must refuse the link itself; the final comparison shows that neither wrote through
  // it to the target.
  EXPECT_FALSE(appendPendingLoss(file(), "Jonas^1500"));
  EXPECT_EQ(readFirstPendingLoss(file()), std::nullopt);
  EXPECT_EQ(slurp(victim), "precious\n");
}

}  // namespace
}  // namespace qv::files
