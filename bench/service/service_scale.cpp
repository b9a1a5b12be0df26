// service_scale: what the reads and writes that grow with the stored data
// cost as it grows, against a real quorvanta-service.
//
// For each size N it starts a service, makes one tournament and one archived
// game through HTTP, stops it and copies them straight into its database
// (libsqlite3) up to N tournaments and N games, sets the database's version
// back (a service with indexes builds them at start) and starts it again.
// Then, one request at a time on a keep-alive connection:
//   - searches by organiser and by participant, matching and matching nothing,
//   - the list of the newest 10, the next tournament id, a record read,
//   - archive uploads by a signed-in winner;
// and last, plain record reads at a steady rate while 16 clients without a
// login search for names nobody has as fast as they can.
//
// The copies: organiser "ScO<n % 100>x" (so each organiser has N/100
// tournaments), participants "ScPax" (in every tournament) and "ScB<n>x".
#include <httplib.h>
#include <signal.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "core/player_record.h"
#include "service_harness.h"
#include "web/percent_codec.h"
#include "web/request_check.h"
#include "web/request_forms.h"

namespace {

using qv::bench::Clock;
using qv::bench::Latencies;
using qv::web::percentEncode;

struct Options {
  std::vector<int> sizes = {1000, 10000, 100000};
  int repeat = 200;               // requests per measured operation...
  double secondsPerOperation = 5;  // ...or fewer when they take longer than this
  int searchers = 16;
  double floodSeconds = 10;
  double readRate = 200;  // record reads per second during the flood
  std::string service = QV_SERVICE_EXE;
};

void usage() {
  std::puts(
      "usage: service_scale [--sizes 1000,10000,100000] [--repeat N] [--seconds-per-operation S]\n"
      "                     [--searchers N] [--flood-seconds S] [--read-rate R] [--service PATH]");
}

const std::string Password = "scpw";

std::string crcOf(std::string_view name, std::string_view password, std::string_view record = {}) {
  return qv::web::requestCheckText(qv::web::requestCheck(name, password, record));
}

std::unique_ptr<httplib::Client> clientFor(const std::string& url, int timeoutSeconds = 60) {
  std::string hostPort = url.substr(url.find("//") + 2);
  if (hostPort.back() == '/') hostPort.pop_back();
  const auto colon = hostPort.rfind(':');
  auto client = std::make_unique<httplib::Client>(hostPort.substr(0, colon), std::stoi(hostPort.substr(colon + 1)));
  client->set_url_encode(false);
  client->set_keep_alive(true);
  client->set_tcp_nodelay(true);  // an upload's body would otherwise wait for the ACK of its headers
  client->set_connection_timeout(10, 0);
  client->set_read_timeout(timeoutSeconds, 0);
  return client;
}

std::string body(httplib::Client& client, const std::string& target) {
  const auto reply = client.Get(target.c_str());
  return reply ? reply->body : "(no reply)";
}

std::string trnQuery(const std::string& user, const std::string& query, const std::string& record = {}) {
  return "/php-pool/php/trn.php?" + query + "&user=" + percentEncode(user) + "&pw=" + Password +
         "&crc=" + crcOf(user, Password, record);
}

// The game file an upload carries (1300..80000 bytes).
std::string gameFile(int k) {
  std::string file(4000, '\0');
  for (std::size_t i = 0; i < file.size(); ++i) {
    file[i] = static_cast<char>('A' + (i * 7 + static_cast<std::size_t>(k)) % 26);
  }
  return file;
}

httplib::Result upload(httplib::Client& client, int k) {
  const std::string pair = "ScPax-ScPbx";
  const std::string target = "/php-pool/upload.php?zaide=" + qv::web::archiveUploadQuery(pair, "ScPax", Password);
  httplib::MultipartFormDataItems items = {{"userfile", gameFile(k), "failas.qvnt", "text/plain"}};
  return client.Post(target.c_str(), items);
}

// One tournament (organiser ScOrg, players ScPax and ScPbx) and one archived game, made as the client makes them.
bool makeOriginals(const std::string& url) {
  auto client = clientFor(url);
  auto fields = *qv::service::splitRecord(qv::service::playerRecordTemplate());
  fields[1] = "25-5";  // games enough to organise
  const std::string record = qv::service::joinRecord(fields);
  for (const std::string name : {"ScOrg", "ScPax", "ScPbx"}) {
    const std::string registration =
        "/php-pool/php/pool.php?a=n&l=" + name + "&p=" + Password + "&crc=" + crcOf(name, Password);
    if (body(*client, registration) != "PR0") return false;
    const std::string write = "/php-pool/php/pool.php?a=w&l=" + name + "&p=" + Password +
                              "&i=" + percentEncode(record) + "&crc=" + crcOf(name, Password, record);
    if (body(*client, write) != "PR0") return false;
  }
  const std::string tournament = "Taure`-`4`1`a`2`1`2030-1-1-0-0-0`1`1`1000-3000`1`1`4`0`720`2`ScOrg^1500`0`"
                                 "2026.12.18; 20:20:00";
  if (body(*client, trnQuery("ScOrg", "a=n&l=1&p=a")) != "PR0") return false;
  if (body(*client, trnQuery("ScOrg", "a=w&l=1&i=" + percentEncode(tournament), tournament)) != "PR0") return false;
  for (const std::string name : {"ScPax", "ScPbx"}) {
    if (body(*client, trnQuery(name, "a=reg&l=1&pass=a&zaid=" + name + "&kom=" + name)) != "PR0") return false;
  }
  const auto uploaded = upload(*client, 0);
  return uploaded && uploaded->body == "PR0";
}

// Copies tournament 1 and archive row 1 up to `count` of each; an error text or empty.
std::string plant(const std::string& dataDir, int count) {
  sqlite3* db = nullptr;
  const std::string path = dataDir + "/pool/players.sqlite";
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    return "cannot open " + path;
  }
  sqlite3_busy_timeout(db, 5000);
  const std::string last = std::to_string(count);
  const std::string sql =
      "BEGIN;"
      "WITH RECURSIVE seq(n) AS (SELECT 2 UNION ALL SELECT n + 1 FROM seq WHERE n < " + last + ") "
      "INSERT INTO tournaments(id, record, bracket, password_hash, extra, updated_at) "
      "SELECT n, CAST(replace(CAST(record AS TEXT), 'ScOrg^', 'ScO' || (n % 100) || 'x^') AS BLOB), "
      "CAST(replace(CAST(bracket AS TEXT), 'ScPbx', 'ScB' || n || 'x') AS BLOB), "
      "password_hash, extra, updated_at FROM seq, tournaments WHERE id = 1;"
      "WITH RECURSIVE seq(n) AS (SELECT 2 UNION ALL SELECT n + 1 FROM seq WHERE n < " + last + ") "
      "INSERT INTO archive(file_name, winner_key, loser_key, size, uploaded_from, at) "
      "SELECT 'planted-' || n || '.qvnt', CAST('w' || n AS BLOB), loser_key, size, uploaded_from, at "
      "FROM seq, archive WHERE id = 1;"
      "COMMIT; PRAGMA user_version = 1;";
  char* message = nullptr;
  std::string error;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) error = message ? message : "unknown";
  sqlite3_free(message);
  sqlite3_close(db);
  return error;
}

struct Measured {
  Latencies ms;
  int failures = 0;
};

// `send` returns whether the reply was the expected one.
Measured measure(const Options& options, const std::function<bool()>& send) {
  Measured measured;
  const auto until = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                        std::chrono::duration<double>(options.secondsPerOperation));
  for (int i = 0; i < options.repeat && (i < 3 || Clock::now() < until); ++i) {
    const auto t0 = Clock::now();
    if (!send()) ++measured.failures;
    measured.ms.ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
  }
  return measured;
}

// Plain record reads at a steady rate for `seconds` (latency from the moment each was due).
Measured steadyReads(const std::string& url, double rate, double seconds) {
  Measured measured;
  auto client = clientFor(url, 30);
  const auto interval = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / rate));
  const auto end = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  for (auto due = Clock::now(); due < end; due += interval) {
    // A service that holds reads back never catches up: those still due count as failed.
    if (Clock::now() > end + std::chrono::seconds(30)) {
      ++measured.failures;
      continue;
    }
    std::this_thread::sleep_until(due);
    const auto reply = client->Get("/php-pool/php/pool.php?a=r&l=ScPax");
    if (!reply || reply->status != 200 || reply->body.size() < 24) ++measured.failures;
    measured.ms.ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - due).count());
  }
  return measured;
}

int runSize(const Options& options, int size) {
  qv::bench::ServiceProcess service;
  const std::string config =
      "[service]\nregistrations_per_address = 1000000\nfailed_logins_per_address = 0\n"
      "max_connections_per_address = 0\narchive_max_files = 100000000\narchive_uploads_per_name = 0\n"
      "archive_uploads_per_address = 0\n";
  if (!service.start(options.service, "service-scale", config)) {
    std::fprintf(stderr, "service_scale: could not start %s: %s\n", options.service.c_str(), service.error().c_str());
    return 1;
  }
  if (!makeOriginals(service.url())) {
    std::fputs("service_scale: making the first tournament and game failed\n", stderr);
    return 1;
  }
  service.kill();
  const auto planting = Clock::now();
  if (const std::string error = plant(service.dataDir(), size); !error.empty()) {
    std::fprintf(stderr, "service_scale: planting failed: %s\n", error.c_str());
    return 1;
  }
  const double plantS = std::chrono::duration<double>(Clock::now() - planting).count();
  const auto starting = Clock::now();
  if (!service.restart()) {
    std::fprintf(stderr, "service_scale: the service did not start again: %s\n", service.error().c_str());
    return 1;
  }
  const double startS = std::chrono::duration<double>(Clock::now() - starting).count();
  std::printf("\n%d tournaments and %d archived games (planted in %.2f s; the service started in %.2f s)\n", size,
              size, plantS, startS);
  std::printf("%-34s %9s %9s %9s %6s\n", "operation", "median ms", "p99 ms", "requests", "failed");

  auto client = clientFor(service.url());
  // A login first, as the client does: the uploads after it do not hash again.
  if (body(*client, "/php-pool/php/pool.php?a=c&l=ScPax&p=" + Password) != "PR0") {
    std::fputs("service_scale: the uploader could not log in\n", stderr);
    return 1;
  }
  const auto listed = [&](const std::string& query, std::size_t expected) {
    return [&client, query, expected] {
      const auto reply = client->Get(("/php-pool/php/trn.php?a=pateikti&" + query).c_str());
      if (!reply || reply->status != 200) return false;
      return static_cast<std::size_t>(std::count(reply->body.begin(), reply->body.end(), '*')) == expected;
    };
  };
  const std::size_t perOrganiser = std::min<std::size_t>(10, static_cast<std::size_t>(size) / 100);
  struct Operation {
    std::string name;
    std::function<bool()> send;
  };
  int k = 1;
  const std::vector<Operation> operations = {
      {"search organiser, match (10)", listed("nr=10&i=ScO7x&nr1=19", perOrganiser)},
      {"search organiser, no match", listed("nr=10&i=Nobody&nr1=19", 0)},
      {"search participant, match (10)", listed("nr=10&i=ScPax&nr1=0", 10)},
      {"search participant, no match", listed("nr=10&i=Nobody&nr1=0", 0)},
      {"list of the newest 10", listed("nr=10", 10)},
      {"next id (trnid.php)",
       [&] { return body(*client, "/php-pool/php/trnid.php") == std::to_string(size + 1); }},
      {"record read (a=r)", [&] { return body(*client, "/php-pool/php/pool.php?a=r&l=ScPax").size() > 24; }},
      {"archive upload (signed in)",
       [&] {
         const auto reply = upload(*client, k++);
         return reply && reply->body == "PR0";
       }},
  };
  int failures = 0;
  for (const Operation& operation : operations) {
    Measured measured = measure(options, operation.send);
    failures += measured.failures;
    std::printf("%-34s %9.2f %9.2f %9zu %6d\n", operation.name.c_str(), measured.ms.percentile(0.5),
                measured.ms.percentile(0.99), measured.ms.ms.size(), measured.failures);
    std::fflush(stdout);
  }

  // Reads alone, then beside the searchers.
  Measured quiet = steadyReads(service.url(), options.readRate, std::min(options.floodSeconds, 5.0));
  std::atomic<bool> flooding{true};
  std::atomic<long> searches{0}, searchFailures{0};
  std::vector<std::thread> searchers;
  for (int i = 0; i < options.searchers; ++i) {
    searchers.emplace_back([&, i] {
      auto own = clientFor(service.url(), 30);
      own->set_keep_alive(false);  // each search a client of its own, as strangers come
      for (long n = 0; flooding; ++n) {
        const std::string kind = (i + n) % 2 == 0 ? "19" : "0";
        const auto reply = own->Get(("/php-pool/php/trn.php?a=pateikti&nr=100&i=Nobody" + std::to_string(i) +
                                     "x&nr1=" + kind).c_str());
        ++searches;
        if (!reply || reply->status != 200 || !reply->body.empty()) ++searchFailures;
      }
    });
  }
  const auto floodStart = Clock::now();
  Measured flooded = steadyReads(service.url(), options.readRate, options.floodSeconds);
  flooding = false;
  for (auto& thread : searchers) thread.join();
  const double floodS = std::chrono::duration<double>(Clock::now() - floodStart).count();
  std::printf("record reads at %.0f/s alone: p50 %.2f ms, p99 %.2f ms, max %.2f ms (%zu reads, %d failed)\n",
              options.readRate, quiet.ms.percentile(0.5), quiet.ms.percentile(0.99), quiet.ms.percentile(1.0),
              quiet.ms.ms.size(), quiet.failures);
  std::printf("  beside %d searchers without a login: p50 %.2f ms, p99 %.2f ms, max %.2f ms (%zu reads, %d failed); "
              "%ld searches answered in %.1f s (%.0f/s), %ld failed\n",
              options.searchers, flooded.ms.percentile(0.5), flooded.ms.percentile(0.99), flooded.ms.percentile(1.0),
              flooded.ms.ms.size(), flooded.failures, searches.load(), floodS,
              static_cast<double>(searches.load()) / floodS, searchFailures.load());
  service.stop();
  return failures + quiet.failures + flooded.failures > 0 ? 1 : 0;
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
    if (arg == "--sizes") {
      options.sizes.clear();
      const std::string text = value();
      for (std::size_t at = 0; at < text.size();) {
        const std::size_t comma = std::min(text.find(',', at), text.size());
        options.sizes.push_back(std::stoi(text.substr(at, comma - at)));
        at = comma + 1;
      }
    } else if (arg == "--repeat") {
      options.repeat = std::stoi(value());
    } else if (arg == "--seconds-per-operation") {
      options.secondsPerOperation = std::stod(value());
    } else if (arg == "--searchers") {
      options.searchers = std::stoi(value());
    } else if (arg == "--flood-seconds") {
      options.floodSeconds = std::stod(value());
    } else if (arg == "--read-rate") {
      options.readRate = std::stod(value());
    } else if (arg == "--service") {
      options.service = value();
    } else {
      usage();
      return arg == "--help" ? 0 : 2;
    }
  }
  for (const int size : options.sizes) {
    if (size < 2) {
      std::fputs("service_scale: each size is at least 2\n", stderr);
      return 2;
    }
  }
  signal(SIGPIPE, SIG_IGN);
  std::printf("service %s\n", options.service.c_str());
  int status = 0;
  for (const int size : options.sizes) status |= runSize(options, size);
  return status;
}
