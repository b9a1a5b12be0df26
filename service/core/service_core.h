#pragma once
// The request logic of the service: one HTTP request in, one reply out, over
// the ports of ports.h. No sockets, no files, no clock of its own.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/config.h"
#include "core/replies.h"
#include "core/login_guard.h"
#include "core/ports.h"

namespace qv::service {

inline constexpr std::string_view ProtocolType = "text/plain; charset=windows-1257";

// Size bounds of uploads (the file part, not the whole body).
inline constexpr std::size_t ArchiveMinBytes = 1300;
inline constexpr std::size_t ArchiveMaxBytes = 80000;
inline constexpr std::size_t PhotoMinBytes = 100;
inline constexpr std::size_t PhotoMaxBytes = 52000;
// Largest request body accepted at all (the largest file plus the form around it);
// also the bound on the bytes of all form parts together.
inline constexpr std::size_t MaxBodyBytes = 96 * 1024;

struct HttpRequest {
  std::string method;         // "GET", "POST", "HEAD"
  std::string target;         // raw request target: path and query as received
  std::string body;
  // The parts of a multipart/form-data body (name, bytes), as the HTTP layer
  // parsed them; the uploads read the part "userfile".
  std::vector<std::pair<std::string, std::string>> formParts;
  std::string clientAddress;  // the address registrations are counted under
};

struct HttpReply {
  int status = 200;
  std::string contentType = std::string(ProtocolType);
  std::string body;
  // When set, the body is this file instead (the program download).
  std::optional<FileStream> stream;
};

struct ServicePorts {
  PlayerStore& players;
  FileStore& files;
  PasswordVault& passwords;
  Clock& clock;
  TournamentStore& tournaments;
  RandomSource& random;
  // Told the reason of every internal failure (never request contents).
  std::function<void(std::string_view)> reportError;
};

struct PhotoLimits {
  WindowedLimit perName;
  WindowedLimit perAddress;
};

class ServiceCore {
 public:
  // Before it serves anything, removes what a crash left behind (see
  // FileStore::removeOrphans) and moves photos stored under an older form of
  // their player's key to the current one.
  ServiceCore(const ServiceConfig& config, ServicePorts ports);

  // Never throws: storage failures become a 500 reply that changed nothing
  // the client was told about.
  HttpReply handle(const HttpRequest& request) const;

 private:
  HttpReply route(const HttpRequest& request) const;
  void removeOrphans() const;

  const ServiceConfig& config_;
  ServicePorts ports_;
  mutable WindowedLimit loginGuard_;
  // Photos stored within 24 h, per game and player and per game and client
  // address: a photo replaces the last one, but each costs a synced write.
  mutable PhotoLimits photoLimits_;
};

}  // namespace qv::service
