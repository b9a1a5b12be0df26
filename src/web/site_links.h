// The service's web pages the client opens, in the interface language: the
// help page holds a Lithuanian and an English section per subject, and the
// home page exists in both languages. No Qt.
#pragma once

#include <string>

namespace qv::web {

enum class SitePage { Home, Help, Rules, TournamentHelp };

// The path below the service root ("" is the root itself).
// `snooker` picks the rules of the chosen game.
std::string sitePagePath(SitePage page, bool english, bool snooker);

}  // namespace qv::web
