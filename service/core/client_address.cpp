#include "core/client_address.h"

namespace qv::service {
namespace {

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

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
    value = trim(comma == std::string_view::npos ? last : last.substr(comma + 1));
  } else {
    if (values.size() != 1) return std::string(peer);
    value = trim(values.front());
  }
  return isAddressText(value) ? std::string(value) : std::string(peer);
}

}  // namespace qv::service
