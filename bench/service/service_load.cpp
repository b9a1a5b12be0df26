// service_load: many concurrent clients against a real quorvanta-service.
//
// Starts the service on a free loopback port with a fresh data folder (or uses
// --url), registers one player per client, then measures
//   1. logins ("a=c": a full Argon2id verification each), and
//   2. a mix of record reads ("a=r") and record writes ("a=w" with password
//      and requestCheck, as the client writes ratings), bounded by time and count,
// and finally checks that every acknowledged write is what the service holds.
#include <httplib.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/player_record.h"
#include "service_harness.h"
#include "web/percent_codec.h"
#include "web/request_check.h"

namespace {

using qv::bench::Clock;

struct Options {
  int clients = 200;
  double seconds = 10;
  long maxRequests = 1000000;  // bound on the mixed phase, all clients together
  int readsPerWrite = 1;       // the mix: this many reads for each write
  int logins = 200;            // login requests in the login phase
  int loginClients = 4;        // clients logging in at once (each login is a full Argon2id verification)
  double rate = 2500;          // requests/s offered by all clients together; 0 = as fast as they can
  std::string url;             // empty: start our own service
  std::string service = QV_SERVICE_EXE;
  std::string synchronous = "full";
  bool keepAlive = true;
};

void usage() {
  std::puts(
      "usage: service_load [--clients N] [--seconds S] [--max-requests N] [--reads-per-write N]\n"
      "                    [--logins N] [--login-clients N] [--rate R] [--no-keep-alive] [--url URL | --service PATH] [--synchronous full|normal]\n"
      "  --rate R: the clients together offer R requests/s, each on its own schedule; a latency is\n"
      "  measured from the moment a request was due, so a service that falls behind is not flattered.\n"
      "  --rate 0: every client sends its next request as soon as the last one is answered.");
}

// Queries are encoded with the codec the client and the service share.
using qv::web::percentEncode;

// Starts our own service with a config fit for the load: every client comes
// from one address, so no per-address limit (registrations, password
// attempts, connections); workers and queue at their defaults.
bool startService(const Options& options, qv::bench::ServiceProcess& service) {
  const std::string config =
      "[service]\nregistrations_per_address = 1000000\nfailed_logins_per_address = 0\n"
      "max_connections_per_address = 0\nsqlite_synchronous = " + options.synchronous + "\n";
  return service.start(options.service, "service-load", config);
}

bool keepConnections = true;

std::unique_ptr<httplib::Client> clientFor(const std::string& url) {
  std::string hostPort = url.substr(url.find("//") + 2);
  if (hostPort.back() == '/') hostPort.pop_back();
  const auto colon = hostPort.rfind(':');
  auto client = std::make_unique<httplib::Client>(hostPort.substr(0, colon), std::stoi(hostPort.substr(colon + 1)));
  client->set_url_encode(false);
  client->set_keep_alive(keepConnections);
  client->set_connection_timeout(10, 0);
  client->set_read_timeout(120, 0);
  return client;
}

std::string playerName(int i) { return "Load" + std::to_string(i) + "x"; }
std::string passwordOf(int i) { return "pw" + std::to_string(i * 7919 % 100003); }

// A record whose field 14 (stored byte for byte; field 13 is the organiser permission, which the
// service keeps whatever a write says) carries the write's sequence number.
std::string recordWithSequence(long sequence) {
  auto fields = *qv::service::splitRecord(qv::service::playerRecordTemplate());
  fields[0] = std::to_string(1001 + sequence % 1999);
  fields[13] = std::to_string(sequence);
  return qv::service::joinRecord(fields);
}

std::string writeQuery(int i, long sequence) {
  const std::string name = playerName(i);
  const std::string password = passwordOf(i);
  const std::string record = recordWithSequence(sequence);
  return "/php-pool/php/pool.php?a=w&l=" + name + "&p=" + percentEncode(password) + "&i=" + percentEncode(record) +
         "&crc=" + qv::web::requestCheckText(qv::web::requestCheck(name, password, record));
}

using qv::bench::Latencies;

// Runs body(client index) on one thread per client and waits for them all.
template <class Body>
void onEveryClient(int clients, Body body) {
  std::vector<std::thread> threads;
  threads.reserve(static_cast<std::size_t>(clients));
  for (int i = 0; i < clients; ++i) threads.emplace_back(body, i);
  for (auto& thread : threads) thread.join();
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) {
        usage();
        std::exit(2);
      }
      return argv[++i];
    };
    if (arg == "--clients") options.clients = std::stoi(value());
    else if (arg == "--seconds") options.seconds = std::stod(value());
    else if (arg == "--max-requests") options.maxRequests = std::stol(value());
    else if (arg == "--reads-per-write") options.readsPerWrite = std::stoi(value());
    else if (arg == "--logins") options.logins = std::stoi(value());
    else if (arg == "--login-clients") options.loginClients = std::stoi(value());
    else if (arg == "--rate") options.rate = std::stod(value());
    else if (arg == "--url") options.url = value();
    else if (arg == "--service") options.service = value();
    else if (arg == "--synchronous") options.synchronous = value();
    else if (arg == "--no-keep-alive") options.keepAlive = false;
    else {
      usage();
      return arg == "--help" ? 0 : 2;
    }
  }
  signal(SIGPIPE, SIG_IGN);
  keepConnections = options.keepAlive;

  qv::bench::ServiceProcess service;
  std::string url = options.url;
  if (url.empty()) {
    if (!startService(options, service)) {
      std::fprintf(stderr, "service_load: could not start %s: %s\n", options.service.c_str(),
                   service.error().c_str());
      return 1;
    }
    url = service.url();
  }
  std::printf("service %s, %d clients\n", url.c_str(), options.clients);
  const int clients = options.clients;

  // Registration (not measured: one Argon2id hash per player).
  std::atomic<int> registrationFailures{0};
  auto started = Clock::now();
  const int hashers = std::max(1, std::min(clients, options.loginClients));
  onEveryClient(hashers, [&](int worker) {
    auto client = clientFor(url);
    for (int i = worker; i < clients; i += hashers) {
      const std::string name = playerName(i);
      const std::string password = passwordOf(i);
      const auto crc = qv::web::requestCheckText(qv::web::requestCheck(name, password));
      const std::string query = "/php-pool/php/pool.php?a=n&l=" + name + "&p=" + password + "&crc=" + crc;
      auto reply = client->Get(query.c_str());
      // A busy service says so; setting up is not what is measured, so try again a little later.
      for (int retry = 1; retry <= 20 && reply && reply->body == "klaida:perkrauta"; ++retry) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20 * retry));
        reply = client->Get(query.c_str());
      }
      if (!reply || (reply->body != "PR0" && reply->body != "klaida:uzimtas")) ++registrationFailures;
    }
  });
  std::printf("registered %d players in %.1f s (%d failures)\n", clients,
              std::chrono::duration<double>(Clock::now() - started).count(), registrationFailures.load());
  if (registrationFailures > 0) {
    std::fputs("service_load: setting up the players failed\n", stderr);
    return 1;
  }

  // Logins: each a full password verification. The memory of our own
  // service (its hashing helpers included) is sampled meanwhile.
  std::vector<Latencies> loginLatencies(static_cast<std::size_t>(hashers));
  std::atomic<int> loginFailures{0};
  std::map<std::string, int> loginReplies;
  std::mutex loginMutex;
  const long memoryBefore = options.url.empty() ? service.treeResidentKiB() : 0;
  std::atomic<long> memoryPeak{memoryBefore};
  std::atomic<bool> sampling{options.url.empty()};
  std::thread sampler([&] {
    while (sampling) {
      memoryPeak = std::max(memoryPeak.load(), service.treeResidentKiB());
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  });
  started = Clock::now();
  onEveryClient(hashers, [&](int worker) {
    auto client = clientFor(url);
    for (int k = worker; k < options.logins; k += hashers) {
      const int i = k % clients;
      const auto t0 = Clock::now();
      auto reply = client->Get(
          ("/php-pool/php/pool.php?a=c&l=" + playerName(i) + "&p=" + percentEncode(passwordOf(i))).c_str());
      loginLatencies[static_cast<std::size_t>(worker)].ms.push_back(
          std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
      if (!reply || reply->body != "PR0") ++loginFailures;
      std::lock_guard lock(loginMutex);
      ++loginReplies[reply ? reply->body : "(no reply)"];
    }
  });
  const double loginSeconds = std::chrono::duration<double>(Clock::now() - started).count();
  sampling = false;
  sampler.join();
  Latencies logins;
  for (auto& l : loginLatencies) logins.ms.insert(logins.ms.end(), l.ms.begin(), l.ms.end());
  const auto loginCount = logins.ms.size();

  // The mixed phase.
  std::vector<Latencies> latencies(static_cast<std::size_t>(clients));
  std::vector<Latencies> readLatencies(static_cast<std::size_t>(clients));
  std::vector<Latencies> writeLatencies(static_cast<std::size_t>(clients));
  std::vector<long> lastAcknowledged(static_cast<std::size_t>(clients), -1);
  std::atomic<long> issued{0};
  std::atomic<long> reads{0}, writes{0}, failures{0};
  // A short lead lets every client thread start before its first request is due.
  started = Clock::now() + std::chrono::milliseconds(300);
  const auto deadline =
      started + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(options.seconds));
  onEveryClient(clients, [&](int i) {
    auto client = clientFor(url);
    std::mt19937 random(static_cast<unsigned>(i) * 2654435761u);
    auto& mine = latencies[static_cast<std::size_t>(i)].ms;
    long sequence = 0;
    // Each client's schedule: one request every clients/rate seconds, the clients staggered.
    const auto interval = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(options.rate > 0 ? clients / options.rate : 0.0));
    auto due = started + interval * i / clients;
    for (long n = 0; std::max(due, Clock::now()) < deadline && issued.fetch_add(1) < options.maxRequests; ++n) {
      const bool write = n % (options.readsPerWrite + 1) == 0;
      if (options.rate > 0) {
        std::this_thread::sleep_until(due);
      } else {
        due = Clock::now();
      }
      const auto t0 = due;
      due += interval;
      if (write) {
        ++sequence;
        auto reply = client->Get(writeQuery(i, sequence).c_str());
        if (reply && reply->status == 200 && reply->body == "PR0") {
          lastAcknowledged[static_cast<std::size_t>(i)] = sequence;
        } else {
          ++failures;
        }
        ++writes;
      } else {
        const int other = static_cast<int>(random() % static_cast<unsigned>(clients));
        auto reply = client->Get(("/php-pool/php/pool.php?a=r&l=" + playerName(other)).c_str());
        if (!reply || reply->status != 200 || reply->body.size() < 24) ++failures;
        ++reads;
      }
      const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
      mine.push_back(ms);
      (write ? writeLatencies : readLatencies)[static_cast<std::size_t>(i)].ms.push_back(ms);
    }
  });
  const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
  Latencies all, readsOnly, writesOnly;
  for (auto& l : latencies) all.ms.insert(all.ms.end(), l.ms.begin(), l.ms.end());
  for (auto& l : readLatencies) readsOnly.ms.insert(readsOnly.ms.end(), l.ms.begin(), l.ms.end());
  for (auto& l : writeLatencies) writesOnly.ms.insert(writesOnly.ms.end(), l.ms.begin(), l.ms.end());
  const auto total = all.ms.size();

  // Every acknowledged write must be what the service now holds.
  int missing = 0;
  {
    auto client = clientFor(url);
    for (int i = 0; i < clients; ++i) {
      const long expected = lastAcknowledged[static_cast<std::size_t>(i)];
      if (expected < 0) continue;
      auto reply = client->Get(("/php-pool/php/pool.php?a=r&l=" + playerName(i)).c_str());
      if (!reply || qv::service::fieldOf(reply->body, '`', 14) != std::to_string(expected)) ++missing;
    }
  }

  std::printf("logins (%d at a time): %zu in %.2f s = %.1f logins/s, p50 %.1f ms, p99 %.1f ms, %d failures\n",
              hashers, loginCount,
              loginSeconds, static_cast<double>(loginCount) / loginSeconds, logins.percentile(0.50),
              logins.percentile(0.99), loginFailures.load());
  std::string replies;
  for (const auto& [reply, n] : loginReplies) replies += " " + reply + "=" + std::to_string(n);
  std::printf("  login replies:%s\n", replies.c_str());
  if (options.url.empty()) {
    std::printf("  memory of the service and its hashing helpers: %.0f MiB before the logins, peak %.0f MiB\n",
                static_cast<double>(memoryBefore) / 1024.0, static_cast<double>(memoryPeak.load()) / 1024.0);
  }
  std::printf("reads+writes (offered %s): %zu (%ld reads, %ld writes) in %.2f s = %.0f req/s, p50 %.2f ms, "
              "p99 %.2f ms, max %.1f ms, %ld failures\n",
              options.rate > 0 ? (std::to_string(static_cast<long>(options.rate)) + " req/s").c_str() : "max", total, reads.load(), writes.load(), seconds, static_cast<double>(total) / seconds,
              all.percentile(0.50), all.percentile(0.99), all.percentile(1.0), failures.load());
  std::printf("  reads p50 %.2f ms, p99 %.2f ms; writes p50 %.2f ms, p99 %.2f ms\n", readsOnly.percentile(0.50),
              readsOnly.percentile(0.99), writesOnly.percentile(0.50), writesOnly.percentile(0.99));
  std::printf("acknowledged writes checked: %d clients, %d missing\n", clients, missing);

  service.stop();
  return (missing == 0 && failures == 0 && loginFailures == 0 && registrationFailures == 0) ? 0 : 1;
}
