// The pure texts of the HTTP shell: the access log line and the client
// address taken from a proxy's header.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/access_log.h"
#include "core/client_address.h"

namespace qv::service {
namespace {

TEST(AccessLog, RequestBytesCannotForgeLinesOrLeakTheQuery) {
  struct Case {
    std::string address, method, target;
    std::string line;
  };
  const Case cases[] = {
      {"127.0.0.1", "GET", "/php-pool/php/pool.php?a=c&l=Jonas&p=secret", "127.0.0.1 GET /php-pool/php/pool.php 200"},
      // The raw path as sent: an escape stays an escape, never decoded into a line break.
      {"127.0.0.1", "GET", "/x%0a127.0.0.1 GET /y 200", "127.0.0.1 GET /x%0a127.0.0.1%20GET%20/y%20200 200"},
      {"::1", "GET", std::string("/a\nb\rc\td\x01\x7f\xC4\x85\"\\ e#frag", 16),
       "::1 GET /a%0Ab%0Dc%09d%01%7F%C4%85%22%5C%20e 200"},
      {"10.0.0.1", "BR\nEW", "/", "10.0.0.1 BR%0AEW / 200"},
      {"a b", "GET", "", "a%20b GET  200"},
  };
  for (const auto& c : cases) {
    const std::string line = accessLogLine(c.address, c.method, c.target, 200);
    EXPECT_EQ(line, c.line);
    EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos);
    EXPECT_EQ(line.find("secret"), std::string::npos);
  }
}

TEST(ClientAddress, TakesTheEntryTheTrustedProxyWrote) {
  using Values = std::vector<std::string_view>;
  struct Case {
    std::string header;
    Values values;
    std::string address;
  };
  const std::string peer = "192.0.2.9";
  const std::string overLong(65, '1');
  const Case cases[] = {
      {"", {"10.0.0.1"}, peer},  // no header configured: the peer, whatever the client sends
      {"X-Real-IP", {}, peer},
      {"X-Real-IP", {" 10.0.0.1 "}, "10.0.0.1"},
      {"x-real-ip", {"2001:db8::1"}, "2001:db8::1"},
      {"X-Real-IP", {"10.0.0.1", "10.0.0.2"}, peer},       // repeated: not one proxy's value
      {"X-Real-IP", {"10.0.0.1, 10.0.0.2"}, peer},         // a list where one address belongs
      {"X-Real-IP", {"10.0.0.1\r\nforged"}, peer},
      {"X-Real-IP", {""}, peer},
      {"X-Real-IP", {overLong}, peer},         // over-long
      {"X-Forwarded-For", {"6.6.6.6, 10.0.0.1"}, "10.0.0.1"},  // the client wrote the first entry
      {"X-Forwarded-For", {"6.6.6.6,10.0.0.1"}, "10.0.0.1"},
      {"X-Forwarded-For", {"6.6.6.6", "7.7.7.7, 10.0.0.3"}, "10.0.0.3"},
      {"X-Forwarded-For", {"10.0.0.1"}, "10.0.0.1"},
      {"X-Forwarded-For", {"10.0.0.1, "}, peer},
      {"X-Forwarded-For", {"10.0.0.1, bad value"}, peer},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(clientAddressOf(c.header, c.values, peer), c.address)
        << c.header << ": " << (c.values.empty() ? "-" : c.values.back());
  }
}

}  // namespace
}  // namespace qv::service
