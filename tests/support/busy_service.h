// A quorvanta-service of a test's own that is made busy on purpose: one
// password-hashing slot and one place to wait for it, both kept taken by
// logins sent as fast as they are answered. While it is saturated every other
// request that hashes a password (a login, a registration, a write) is
// refused at once with 503 "klaida:perkrauta"; after release() the service
// answers them again.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/files.h"
#include "support/service_fixture.h"

namespace qv::test {

class BusyService {
 public:
  // Starts the service `exe` on a data folder of its own.
  explicit BusyService(const std::string& exe);
  ~BusyService();
  BusyService(const BusyService&) = delete;
  BusyService& operator=(const BusyService&) = delete;

  bool running() const { return running_; }
  // "http://127.0.0.1:PORT/".
  const std::string& url() const { return service_->url(); }

  // Starts the logins and returns once one of them was refused as busy (the
  // slot and the place in line are taken); false when that never happened.
  bool saturate();
  // Stops the logins and waits for them: the service is idle again.
  void release();
  bool saturated() const { return !hammers_.empty(); }

 private:
  void hammer(int index);

  TempDir dir_{"qv-busy-service"};
  std::unique_ptr<ServiceProcess> service_;
  bool running_ = false;
  int port_ = 0;
  std::string loginTarget_;
  std::vector<std::thread> hammers_;
  std::atomic<bool> stop_{false};
  std::atomic<int> refused_{0};
};

}  // namespace qv::test
