/*
 * Maps a page and the language to a path with an anchor; only the rules page also looks at the
 * game.
 */
#include "web/site_links.h"

namespace qv::web {

std::string sitePagePath(SitePage page, bool english, bool snooker) {
  switch (page) {
    case SitePage::Home: return english ? "en/" : "";
    case SitePage::Help: return english ? "html/pagalba.htm#en-general" : "html/pagalba.htm#bendra";
    case SitePage::Rules:
      if (english) return snooker ? "html/pagalba.htm#en-snooker" : "html/pagalba.htm#en-pool";
      return snooker ? "html/pagalba.htm#snukeris" : "html/pagalba.htm#pulas";
    case SitePage::TournamentHelp: return english ? "html/trnhelp.htm#en" : "html/trnhelp.htm";
  }
  // Reached only by a value outside the enumerators, which then opens the root.
  return "";
}

}  // namespace qv::web
