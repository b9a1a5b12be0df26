// The service's web pages the lobby and the about box open, in the interface
// language: the help page holds a Lithuanian and an English section per
// subject, and the home page exists in both languages. No Qt.
#pragma once

#include <string>

namespace qv::lobby {

enum class SitePage { Home, Rules, TournamentHelp };

// The path below the site's base address ("" is the base itself).
// `snooker` picks the rules of the chosen game.
std::string sitePagePath(SitePage page, bool english, bool snooker);

}  // namespace qv::lobby
