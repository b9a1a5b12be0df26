/*
 * Checks which site path belongs to a page, a language and a game, one table row per combination.
 * For the home page English is a directory of its own, "en/", while the help pages keep one file
 * and switch by the anchor after "#".
 */
#include "web/site_links.h"

#include <gtest/gtest.h>

namespace qv::web {
namespace {

TEST(SiteLinks, FollowTheInterfaceLanguage) {
  // The rules page also depends on the game: pool and snooker have separate anchors in each
  // language.
  const struct {
    SitePage page;
    bool english, snooker;
    const char* path;
  } cases[] = {
      {SitePage::Home, false, false, ""},
      {SitePage::Home, true, false, "en/"},
      {SitePage::Help, false, true, "html/pagalba.htm#bendra"},
      {SitePage::Help, true, false, "html/pagalba.htm#en-general"},
      {SitePage::Rules, false, false, "html/pagalba.htm#pulas"},
      {SitePage::Rules, false, true, "html/pagalba.htm#snukeris"},
      {SitePage::Rules, true, false, "html/pagalba.htm#en-pool"},
      {SitePage::Rules, true, true, "html/pagalba.htm#en-snooker"},
      {SitePage::TournamentHelp, false, false, "html/trnhelp.htm"},
      {SitePage::TournamentHelp, true, true, "html/trnhelp.htm#en"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(sitePagePath(c.page, c.english, c.snooker), c.path)
        << static_cast<int>(c.page) << " " << c.english << " " << c.snooker;
}

}  // namespace
}  // namespace qv::web
