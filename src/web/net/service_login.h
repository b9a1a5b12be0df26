// Logging in to the web service without any window, as the connect dialog
// does: the same requests in the same order, with plain results and English
// error texts instead of dialogs.
#pragma once

#include <optional>
#include <string>

#include "web/server_settings.h"
#include "web/service_urls.h"

namespace qv::web {

class HttpClient;

struct LoginResult {
  bool ok = false;
  std::string error;  // why it failed; empty on success
  std::string name;
  int rating = 0;
  // The settings reply (the IRC server among it); the built-in values when
  // the reply could not be read.
  ServerSettings settings;
  bool settingsRead = false;
};

// The registration of the connect dialog: the name and password rules, the
// "a=n" request, then the new-player record written with "a=w" and the
// journal notification. Nothing on success, else why it failed.
std::optional<std::string> registerPlayer(HttpClient& http, const ServiceUrls& urls, const std::string& name,
                                          const std::string& password);

// The login: "a=c" must answer "PR0", the own record ("a=r") gives the
// rating, and the settings reply (in English) the IRC server. A settings
// reply that cannot be fetched or read leaves the built-in settings: the
// dialog connects with those too.
LoginResult loginPlayer(HttpClient& http, const ServiceUrls& urls, const std::string& name,
                        const std::string& password);

}  // namespace qv::web
