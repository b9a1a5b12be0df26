// The real IRC side of the lobby's wire tests besides the test's own ngircd
// (support/ngircd_server.h): the raw client and the waiting of
// support/raw_irc_client.h.
#pragma once

#include <string>

#include "support/ngircd_server.h"
#include "support/raw_irc_client.h"

namespace qv::lobby::testing {

using test::RawIrcClient;
using test::waitUntil;
using test::WireWaitMs;

// The connect dialog's alternative server text for a test's ngircd.
inline std::string alternativeServer(const test::NgircdServer& ircd) {
  return "127.0.0.1 " + std::to_string(ircd.port());
}

}  // namespace qv::lobby::testing
