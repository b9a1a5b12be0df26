/*
 * Builds the queries for the player, photo, archive and tournament operations. operationQuery
 * joins the pairs and encodes their values; functions that change something first compute the
 * check over the raw values and add it as "crc". The order of the arguments to requestCheck
 * matters, because the check depends on the order of the bytes.
 */
#include "web/request_forms.h"

#include "web/request_check.h"

namespace qv::web {

std::string operationQuery(std::string_view operation, std::initializer_list<QueryPair> pairs) {
  std::string query = "a=" + percentEncode(operation);
  // Pairs keep the order of the list. Keys go in as they stand, so they must need no encoding.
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
  // QueryPair holds views, so this string must live until operationQuery has copied it into the
  // query.
  const std::string check = requestCheckText(requestCheck(name, password));
  return operationQuery("n", {{"l", name}, {"p", password}, {"crc", check}});
}

std::string writeQuery(std::string_view name, std::string_view password, std::string_view record) {
  // The record checked here must be byte for byte the one sent as "i", before encoding.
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

std::string archiveUploadQuery(std::string_view pair, std::string_view name, std::string_view password) {
  // The pair takes the record's place in the check, after the password, although it comes first in
  // the query.
  const std::string check = requestCheckText(requestCheck(name, password, pair));
  // There is no "a=" because the pair itself completes the "zaide=" the address ends with. The
  // check is digits with an optional minus and needs no encoding.
  return percentEncode(pair) + "&user=" + percentEncode(name) + "&p=" + percentEncode(password) + "&crc=" + check;
}

std::string photoDeleteQuery(std::string_view name, std::string_view password) {
  const std::string check = requestCheckText(requestCheck(name, password));
  return operationQuery("trinti", {{"user", name}, {"p", password}, {"crc", check}});
}

std::string actingPlayerPairs(std::string_view name, std::string_view password, std::string_view record) {
  const std::string check = requestCheckText(requestCheck(name, password, record));
  // The leading "&" means this text continues an existing query and cannot start one. The
  // password's key is "pw" here, not "p".
  std::string pairs = "&user=" + percentEncode(name);
  pairs += "&pw=" + percentEncode(password);
  pairs += "&crc=" + check;
  return pairs;
}

std::string tournamentReportQuery(std::string_view tournament, std::string_view winner, std::string_view opponent,
                                  std::string_view actingName, std::string_view actingPassword) {
  // No record is passed on, so the check covers the acting player's name and password and not the
  // three values in front of them.
  return operationQuery("report", {{"l", tournament}, {"zaid1", winner}, {"zaid2", opponent}}) +
         actingPlayerPairs(actingName, actingPassword);
}

}  // namespace qv::web
