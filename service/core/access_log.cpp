/*
 * Joins address, method and path, each escaped on its own, so the three separators are the only
 * raw spaces in a line.
 */
#include "core/access_log.h"

namespace qv::service {

std::string logEscaped(std::string_view text) {
  static constexpr char Hex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    // Without the cast a byte from 0x80 up could be negative and index outside Hex.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x21 || byte > 0x7e || c == '"' || c == '\\') {
      out.push_back('%');
      out.push_back(Hex[byte >> 4]);
      out.push_back(Hex[byte & 0x0f]);
    } else {
      out.push_back(c);
    }
  }
  return out;
}

// With neither mark found, substr takes the whole target.
std::string_view targetPath(std::string_view rawTarget) { return rawTarget.substr(0, rawTarget.find_first_of("?#")); }

std::string accessLogLine(std::string_view address, std::string_view method, std::string_view rawTarget, int status) {
  return logEscaped(address) + " " + logEscaped(method) + " " + logEscaped(targetPath(rawTarget)) + " " +
         std::to_string(status);
}

}  // namespace qv::service
