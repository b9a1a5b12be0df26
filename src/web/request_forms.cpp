#include "web/request_forms.h"

#include "web/request_check.h"

namespace qv::web {
namespace {

bool isUnreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~';
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

std::string percentEncode(std::string_view bytes) {
  static constexpr char Hex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(bytes.size() * 3);
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (isUnreserved(byte)) {
      out.push_back(c);
    } else {
      out.push_back('%');
      out.push_back(Hex[byte >> 4]);
      out.push_back(Hex[byte & 0x0F]);
    }
  }
  return out;
}

std::string percentDecode(std::string_view text, bool* ok) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out.push_back(text[i]);
      continue;
    }
    const int high = i + 1 < text.size() ? hexValue(text[i + 1]) : -1;
    const int low = i + 2 < text.size() ? hexValue(text[i + 2]) : -1;
    if (high < 0 || low < 0) {
      if (ok) *ok = false;
      return {};
    }
    out.push_back(static_cast<char>(high * 16 + low));
    i += 2;
  }
  if (ok) *ok = true;
  return out;
}

std::string operationQuery(std::string_view operation, std::initializer_list<QueryPair> pairs) {
  std::string query = "a=" + percentEncode(operation);
  for (const auto& [key, value] : pairs) {
    query += '&';
    query += key;
    query += '=';
    query += percentEncode(value);
  }
  return query;
}

std::string loginQuery(std::string_view name, std::string_view password) {
  return operationQuery("c", {{"l", name}, {"p", password}});
}

std::string readQuery(std::string_view name) { return operationQuery("r", {{"l", name}}); }

std::string registerQuery(std::string_view name, std::string_view password) {
  const std::string check = requestCheckText(requestCheck(name, password));
  return operationQuery("n", {{"l", name}, {"p", password}, {"crc", check}});
}

std::string writeQuery(std::string_view name, std::string_view password, std::string_view record) {
  const std::string check = requestCheckText(requestCheck(name, password, record));
  return operationQuery("w", {{"l", name}, {"p", password}, {"i", record}, {"crc", check}});
}

std::string deleteQuery(std::string_view name, std::string_view password) {
  const std::string check = requestCheckText(requestCheck(name, password));
  return operationQuery("t", {{"l", name}, {"p", password}, {"crc", check}});
}

std::string photoStoreQuery(std::string_view name, std::string_view password) {
  const std::string check = requestCheckText(requestCheck(name, password));
  return operationQuery("rasyti", {{"user", name}, {"p", password}, {"crc", check}});
}

std::string photoDeleteQuery(std::string_view name, std::string_view password) {
  const std::string check = requestCheckText(requestCheck(name, password));
  return operationQuery("trinti", {{"user", name}, {"p", password}, {"crc", check}});
}

std::string tournamentReportQuery(std::string_view tournament, std::string_view ownName,
                                  std::string_view opponentName) {
  return operationQuery("report", {{"l", tournament}, {"zaid1", ownName}, {"zaid2", opponentName}});
}

}  // namespace qv::web
