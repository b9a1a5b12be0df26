// Who is logged in to the service, as the windows of a session need it.
#pragma once

#include <string>

#include "web/server_settings.h"

namespace qv::web {

struct AccountSession {
  bool loggedIn = false;
  std::string name;      // the login name (Windows-1257)
  std::string password;  // the password of this login, sent with every write
  std::string ownNick;   // name + "^" + rating
  int rating = 1500;
  ServerSettings serverSettings;  // the last settings reply (or the built-in values)
};

}  // namespace qv::web
