#pragma once
// The query texts of the service scripts: "a=" + operation followed by
// "&"-joined key=value pairs. Values are Windows-1257 bytes and travel
// percent-encoded byte by byte, so the service decodes exactly the bytes the
// client joined (and "requestCheck" matches): a raw "+" would arrive as a
// space, and "&", "=", "#" or "?" inside a value would cut the query.
#include <string>
#include <string_view>
#include <utility>
#include <initializer_list>

#include "web/percent_codec.h"

namespace qv::web {

using QueryPair = std::pair<std::string_view, std::string_view>;

// "a=" + operation, then "&key=value" for each pair with the value encoded.
std::string operationQuery(std::string_view operation, std::initializer_list<QueryPair> pairs);

// The player script's operations (append to ServiceUrls::playerScript).
std::string loginQuery(std::string_view name, std::string_view password);     // a=c
std::string readQuery(std::string_view name);                                  // a=r
std::string registerQuery(std::string_view name, std::string_view password);  // a=n, crc of name+password
std::string writeQuery(std::string_view name, std::string_view password,
                       std::string_view record);                               // a=w, crc of name+password+record
std::string deleteQuery(std::string_view name, std::string_view password);    // a=t, crc of name+password

// The photo script's store and delete (append to ServiceUrls::photoScript):
// the service needs the password and the check for every photo change.
std::string photoStoreQuery(std::string_view name, std::string_view password);   // a=rasyti (POST)
std::string photoDeleteQuery(std::string_view name, std::string_view password);  // a=trinti

// The archive upload's query after "upload.php?zaide=" (ServiceUrls::archiveUpload):
// the pair WINNER-LOSER, then the uploader (the winner) signed in: "&user=" name
// "&p=" password "&crc=" the check over name + password + pair.
std::string archiveUploadQuery(std::string_view pair, std::string_view name, std::string_view password);

// The acting player of a tournament write: "&user=" name "&pw=" password
// "&crc=" the check over name + password + record (the record is the "i" of
// a whole-record write, empty for every other write). The service refuses a
// write without them, so nobody can act for another player.
std::string actingPlayerPairs(std::string_view name, std::string_view password, std::string_view record = {});

// The tournament script's win report (append to ServiceUrls::tournamentScript):
// `winner` beat `opponent`; the acting player is the winner itself, or the
// organiser reporting for it.
std::string tournamentReportQuery(std::string_view tournament, std::string_view winner, std::string_view opponent,
                                  std::string_view actingName, std::string_view actingPassword);  // a=report

}  // namespace qv::web
