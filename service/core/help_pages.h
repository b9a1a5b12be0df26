#pragma once
// The help pages the client opens in the web browser ("html/pagalba.htm" with
// the anchors "bendra", "pulas" and "snukeris"; "html/trnhelp.htm"). Each page
// holds the Lithuanian text first and the English one after it (anchors
// "en-general", "en-pool", "en-snooker"; "en" on the tournament page). UTF-8 HTML.
#include <optional>
#include <string_view>

namespace qv::service {

// The page at a path below "html/" ("pagalba.htm", "trnhelp.htm", "index.htm"),
// or nothing.
std::optional<std::string_view> helpPage(std::string_view name);

// The site's home page: "" (the root) and "index.htm" in Lithuanian, "en"
// (the folder "/en/") in English; or nothing.
std::optional<std::string_view> homePage(std::string_view name);

}  // namespace qv::service
