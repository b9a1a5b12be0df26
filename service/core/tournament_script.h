#pragma once
// The tournament scripts: "<game>/php/trn.php" (every operation on the
// tournaments of a game) and "<game>/php/trnid.php" (the next free id).
#include <functional>
#include <optional>
#include <string_view>

#include "core/query.h"
#include "core/service_core.h"

namespace qv::service {

struct Authentication {
  std::optional<StoredPlayer> player;
  HttpReply refusal;  // when there is no player
};
// Checks a player's password (counting failures like every write does).
using Authenticator = std::function<Authentication(std::string_view name, std::string_view password)>;

HttpReply tournamentScript(Game game, const ServiceConfig& config, const ServicePorts& ports,
                           const HttpRequest& request, const QueryParams& query, const Authenticator& authenticate);
HttpReply tournamentIdScript(Game game, const ServicePorts& ports, const HttpRequest& request);

}  // namespace qv::service
