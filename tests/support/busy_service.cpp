#include "support/busy_service.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

#include "support/unique_names.h"
#include "web/request_check.h"

namespace qv::test {
namespace {

// Logins at once: one hashing, one waiting, and one more that finds both
// taken. Each answered login is sent again at once, so the place in line is
// taken again one round trip after it frees; one that was refused waits a
// little before it asks again, so that the saturation costs the machine
// almost nothing beyond the one hashing slot.
constexpr int Hammers = 3;
constexpr auto RefusedPause = std::chrono::milliseconds(2);

// One HTTP/1.1 exchange on a connection of its own: the status of the reply
// and its body ("" and 0 when there was none).
struct Exchange {
  int status = 0;
  std::string body;
};

Exchange exchange(int port, const std::string& target, const std::string& client) {
  Exchange out;
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return out;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
    const std::string request = "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Test-Client: " + client +
                                "\r\nConnection: close\r\n\r\n";
    if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
      std::string reply;
      char buffer[4096];
      for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) reply.append(buffer, static_cast<size_t>(n));
      if (reply.rfind("HTTP/1.1 ", 0) == 0 && reply.size() >= 12) out.status = std::atoi(reply.substr(9, 3).c_str());
      if (const std::size_t end = reply.find("\r\n\r\n"); end != std::string::npos) out.body = reply.substr(end + 4);
    }
  }
  ::close(fd);
  return out;
}

int portOf(const std::string& url) {
  const std::size_t colon = url.rfind(':');
  return colon == std::string::npos ? 0 : std::atoi(url.c_str() + colon + 1);
}

}  // namespace

BusyService::BusyService(const std::string& exe) {
  if (dir_.path().empty()) return;
  // One slot, one waiter, and no wait that ends by itself: nothing but a
  // login finishing frees a place. Password attempts are not counted, so the
  // logins never lock their addresses out.
  spit(dir_.path() / "service.conf",
       "[service]\n"
       "client_address_header = X-Test-Client\n"
       "max_connections_per_address = 0\n"
       "failed_logins_per_address = 0\n"
       "max_concurrent_hashes = 1\n"
       "max_hash_waiters = 1\n"
       "hash_wait_seconds = 600\n");
  service_ = std::make_unique<ServiceProcess>(
      exe, (dir_.path() / "data").string(),
      std::vector<std::string>{"--config", (dir_.path() / "service.conf").string()});
  if (!service_->start()) return;
  // The logins' player, registered while the service is still idle.
  const std::string name = uniqueName("busy");
  const std::string password = "pw1";
  port_ = portOf(service_->url());
  const Exchange registered =
      exchange(port_, "/php-pool/php/pool.php?a=n&l=" + name + "&p=" + password + "&crc=" +
                          web::requestCheckText(web::requestCheck(name, password)),
               "busy-owner");
  if (registered.body != "PR0") return;
  loginTarget_ = "/php-pool/php/pool.php?a=c&l=" + name + "&p=" + password;
  running_ = true;
}

BusyService::~BusyService() {
  release();
  if (service_) service_->stop();
}

bool BusyService::saturate() {
  if (!running_ || saturated()) return running_;
  stop_ = false;
  refused_ = 0;
  for (int i = 0; i < Hammers; ++i) hammers_.emplace_back([this, i] { hammer(i); });
  // Until a login is refused as busy (each one takes an Argon2id run, so this
  // is a matter of milliseconds; the bound is for a service that never fills).
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (refused_ == 0 && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  return refused_ > 0;
}

void BusyService::release() {
  stop_ = true;
  for (std::thread& t : hammers_) t.join();
  hammers_.clear();
}

void BusyService::hammer(int index) {
  const std::string client = "hammer-" + std::to_string(index);
  while (!stop_) {
    const Exchange reply = exchange(port_, loginTarget_, client);
    if (reply.status == 503 && reply.body == "klaida:perkrauta") {
      ++refused_;
      std::this_thread::sleep_for(RefusedPause);
    }
  }
}

}  // namespace qv::test
