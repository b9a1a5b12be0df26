#include "core/client_address.h"

#include "core/header_text.h"

namespace qv::service {
namespace {

// An address as a proxy writes one: IPv4, IPv6 (optionally in brackets, with
// a zone) or a host-like token. Nothing that could split or garble a log line.
bool isAddressText(std::string_view text) {
  if (text.empty() || text.size() > MaxClientAddressBytes) return false;
  for (const char c : text) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                    c == ':' || c == '-' || c == '_' || c == '[' || c == ']' || c == '%';
    if (!ok) return false;
  }
  return true;
}

}  // namespace

std::string clientAddressOf(std::string_view headerName, const std::vector<std::string_view>& values,
                            std::string_view peer) {
  if (headerName.empty() || values.empty()) return std::string(peer);
  std::string_view value;
  if (equalsIgnoringCase(headerName, "X-Forwarded-For")) {
    const std::string_view last = values.back();
    const std::size_t comma = last.rfind(',');
    value = trimBlanks(comma == std::string_view::npos ? last : last.substr(comma + 1));
  } else {
    if (values.size() != 1) return std::string(peer);
    value = trimBlanks(values.front());
  }
  return isAddressText(value) ? std::string(value) : std::string(peer);
}

}  // namespace qv::service
