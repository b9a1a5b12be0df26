#pragma once
// Test-side HTTP access to a running quorvanta-service, with the request forms
// the desktop client sends.
#include <httplib.h>
#include <sys/types.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "support/service_fixture.h"
#include "web/percent_codec.h"

namespace qv::service::testing {

// Query values are encoded with the client's own codec.
using web::percentEncode;

// The multipart body the client builds around an uploaded file, and its type.
std::string clientUploadBody(std::string_view fileBytes);
inline constexpr const char* ClientUploadType =
    "multipart/form-data; boundary=---------------------------114782935826962";

struct Reply {
  int status = 0;  // 0 when the request failed at the transport level
  std::string body;
};

class ServiceClient {
 public:
  // baseUrl as the service writes it: "http://127.0.0.1:PORT/".
  // clientAddress, when not empty, is sent in X-Test-Client (the fixture's
  // service counts registrations under it).
  explicit ServiceClient(const std::string& baseUrl, std::string clientAddress = {});

  Reply get(const std::string& pathAndQuery);
  Reply post(const std::string& pathAndQuery, const std::string& body, const std::string& contentType);

  // The player script of a game base ("php-pool/" or "php-snooker/").
  Reply login(std::string_view base, std::string_view name, std::string_view password);
  Reply read(std::string_view base, std::string_view name);
  Reply registerName(std::string_view base, std::string_view name, std::string_view password);
  Reply write(std::string_view base, std::string_view name, std::string_view password, std::string_view record);
  Reply remove(std::string_view base, std::string_view name, std::string_view password);
  Reply storePhoto(std::string_view base, std::string_view name, std::string_view password, std::string_view jpeg);
  Reply deletePhoto(std::string_view base, std::string_view name, std::string_view password);
  // The archive upload of a won game: the pair "WINNER-LOSER", signed in as `name`.
  Reply uploadArchive(std::string_view base, std::string_view pair, std::string_view name, std::string_view password,
                      std::string_view game);

 private:
  std::unique_ptr<httplib::Client> client_;
  httplib::Headers headers_;
};

// The base URL of the service started by the CTest fixture.
std::string fixtureUrl();
// The fixture service's data folder.
std::string fixtureDataDir();

// A quorvanta-service process of a test's own, on a free loopback port.
class ServiceProcess : public test::ServiceProcess {
 public:
  explicit ServiceProcess(std::string dataDir, std::vector<std::string> extraArgs = {})
      : test::ServiceProcess(QV_SERVICE_EXE, std::move(dataDir), std::move(extraArgs)) {}
};

}  // namespace qv::service::testing
