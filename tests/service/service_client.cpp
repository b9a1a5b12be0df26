/*
 * Sends the HTTP requests the service tests need and hands back status and body as a Reply. The
 * operation methods build a path relative to the service root from a game base, percent-encoded
 * values and, for changes to players and photos, a check text. They all end in get or post, which
 * share one httplib client and one set of headers. The service's refusals come back as ordinary
 * replies for the test to judge.
 */
#include "service_client.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "support/service_fixture.h"
#include "web/request_check.h"
#include "web/request_forms.h"

extern char** environ;

namespace qv::service::testing {

// Each delimiter line is the boundary named in ClientUploadType with two more dashes in front, and
// the closing one has two after it as well. Change the boundary in both places or the body no
// longer parses.
std::string clientUploadBody(std::string_view fileBytes) {
  std::string body =
      "-----------------------------114782935826962\r\n"
      "Content-Disposition: form-data; name=\"userfile\"; filename=\"failas.qvnt\"\r\n"
      "Content-Type: text/plain\r\n"
      "\r\n";
  // Appended by length, so zero bytes in a file survive.
  body += fileBytes;
  body += "\r\n-----------------------------114782935826962--\r\n";
  return body;
}

ServiceClient::ServiceClient(const std::string& baseUrl, std::string clientAddress) {
  std::string hostPort = baseUrl;
  if (hostPort.rfind("http://", 0) == 0) hostPort = hostPort.substr(7);
  if (!hostPort.empty() && hostPort.back() == '/') hostPort.pop_back();
  const auto colon = hostPort.rfind(':');
  client_ = std::make_unique<httplib::Client>(hostPort.substr(0, colon), std::stoi(hostPort.substr(colon + 1)));
  client_->set_url_encode(false);  // queries are encoded here, byte for byte
  client_->set_keep_alive(true);
  client_->set_read_timeout(30, 0);
  if (!clientAddress.empty()) headers_.emplace("X-Test-Client", std::move(clientAddress));
}

Reply ServiceClient::get(const std::string& pathAndQuery) {
  // Callers pass paths without a leading slash: "php-pool/php/trnid.php" is requested as
  // "/php-pool/php/trnid.php".
  auto result = client_->Get(("/" + pathAndQuery).c_str(), headers_);
  // Without a response there is nothing to dereference; the default Reply keeps status 0.
  if (!result) return {};
  return {result->status, result->body};
}

Reply ServiceClient::post(const std::string& pathAndQuery, const std::string& body, const std::string& contentType) {
  auto result = client_->Post(("/" + pathAndQuery).c_str(), headers_, body, contentType.c_str());
  if (!result) return {};
  return {result->status, result->body};
}

namespace {
// The base must end in a slash: "php-pool/" gives "php-pool/php/pool.php?", ready for the first
// parameter.
std::string script(std::string_view base) { return std::string(base) + "php/pool.php?"; }
std::string crcOf(std::string_view name, std::string_view password, std::string_view record = {}) {
  return web::requestCheckText(web::requestCheck(name, password, record));
}
}  // namespace

Reply ServiceClient::login(std::string_view base, std::string_view name, std::string_view password) {
  return get(script(base) + "a=c&l=" + percentEncode(name) + "&p=" + percentEncode(password));
}

Reply ServiceClient::read(std::string_view base, std::string_view name) {
  return get(script(base) + "a=r&l=" + percentEncode(name));
}

Reply ServiceClient::registerName(std::string_view base, std::string_view name, std::string_view password) {
  return get(script(base) + "a=n&l=" + percentEncode(name) + "&p=" + percentEncode(password) +
             "&crc=" + crcOf(name, password));
}

Reply ServiceClient::write(std::string_view base, std::string_view name, std::string_view password,
                           std::string_view record) {
  // The check is computed over the raw values, while the query carries them encoded; encoding
  // first would change the check.
  return get(script(base) + "a=w&l=" + percentEncode(name) + "&p=" + percentEncode(password) +
             "&i=" + percentEncode(record) + "&crc=" + crcOf(name, password, record));
}

Reply ServiceClient::remove(std::string_view base, std::string_view name, std::string_view password) {
  return get(script(base) + "a=t&l=" + percentEncode(name) + "&p=" + percentEncode(password) +
             "&crc=" + crcOf(name, password));
}

Reply ServiceClient::uploadArchive(std::string_view base, std::string_view pair, std::string_view name,
                                   std::string_view password, std::string_view game) {
  return post(std::string(base) + "upload.php?zaide=" + web::archiveUploadQuery(pair, name, password),
              clientUploadBody(game), ClientUploadType);
}

Reply ServiceClient::storePhoto(std::string_view base, std::string_view name, std::string_view password,
                                std::string_view jpeg) {
  // The check covers name and password only, not the image bytes.
  return post(std::string(base) + "foto/uploadfoto.php?a=rasyti&user=" + percentEncode(name) +
                  "&p=" + percentEncode(password) + "&crc=" + crcOf(name, password),
              clientUploadBody(jpeg), ClientUploadType);
}

Reply ServiceClient::deletePhoto(std::string_view base, std::string_view name, std::string_view password) {
  return get(std::string(base) + "foto/uploadfoto.php?a=trinti&user=" + percentEncode(name) +
             "&p=" + percentEncode(password) + "&crc=" + crcOf(name, password));
}

std::string fixtureUrl() { return test::fixtureServiceRoot(); }

std::string fixtureDataDir() { return (test::fixtureStateDir() / "data").string(); }

}  // namespace qv::service::testing
