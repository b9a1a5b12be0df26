// Feeds sequences of requests to ServiceCore over in-memory ports. Each input
// line is one request: first byte picks the method, then the raw target; a
// line starting with a tab adds its bytes as an uploaded file to the request
// before it. Whatever comes in, the core must answer without crashing, and
// every stored record must stay a well-formed record.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/player_record.h"
#include "core/query.h"
#include "core/service_core.h"
#include "memory_ports.h"
#include "web/request_check.h"

using namespace qv::service;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ServiceConfig config;
  config.registrationsPerAddress = 3;
  testing::MemoryPlayerStore players;
  testing::MemoryFileStore files;
  testing::PlainPasswordVault passwords;
  testing::FixedClock clock;
  testing::MemoryTournamentStore tournaments;
  testing::QueuedRandom random;
  const ServiceCore core(config, ServicePorts{players, files, passwords, clock, tournaments, random, {}});

  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::vector<HttpRequest> requests;
  while (!input.empty()) {
    const std::size_t end = input.find('\n');
    std::string_view line = input.substr(0, end);
    input = end == std::string_view::npos ? std::string_view{} : input.substr(end + 1);
    if (!line.empty() && line.front() == '\t' && !requests.empty()) {
      requests.back().formParts.emplace_back("userfile", std::string(line.substr(1)));
      continue;
    }
    HttpRequest request;
    request.method = !line.empty() && (static_cast<unsigned char>(line.front()) & 1) ? "POST" : "GET";
    if (!line.empty()) line.remove_prefix(1);
    request.target = std::string(line);
    request.clientAddress = "127.0.0.1";
    requests.push_back(std::move(request));
  }
  for (const auto& request : requests) {
    const HttpReply reply = core.handle(request);
    if (reply.status < 200 || reply.status > 599) __builtin_trap();
    // A record read back is always one the service would accept again.
    const auto target = parseRequestTarget(request.target);
    const auto query = target ? parseQuery(target->query) : std::nullopt;
    const bool isRead = query && target->path.ends_with("/php/pool.php") && query->find("a") != nullptr &&
                        *query->find("a") == "r";
    if (isRead && reply.status == 200 && reply.body != "PR1" && recordProblem(reply.body)) __builtin_trap();
  }
  return 0;
}
