// service_attack: replays hostile clients against a real quorvanta-service on
// loopback and says, per attack, whether the service kept it bounded.
//
// Each scenario starts its own service (free port, fresh data folder, its own
// config) unless --url names one already running on a loopback address. Normal
// clients come from 127.0.1.x, attackers from 127.0.2.x and 127.0.3.x, so the
// attackers' per-address limits never fall on the normal clients. Every socket,
// byte count and wait is capped, and every socket and process made is cleaned up.
//
// Output: one JSON line per scenario with its figures, "verdict" ("bounded" or
// "FAULT", or "skipped") and "reason". Exit status 1 when any verdict is FAULT,
// which includes the normal load's p99 reaching 100 ms while under attack
// (1 s in --short runs: room for a CI machine under load, and still far below
// the seconds a normal request waits when the attack holds every worker).
#include <sqlite3.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <barrier>
#include <cmath>
#include <functional>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <sstream>

#include "core/player_record.h"
#include "service_harness.h"
#include "web/percent_codec.h"
#include "web/request_check.h"

namespace {

using namespace qv::bench;
using qv::web::percentEncode;
using Ms = std::chrono::milliseconds;

// Compared with >= in NormalLoad::report, so a p99 of exactly 100 ms already fails.
constexpr double LoadP99TargetMs = 100;
constexpr double ShortLoadP99TargetMs = 1000;
// Keys the hardened service reads; a service that refuses a key is started without it (and the line says so).
const std::vector<std::pair<std::string, std::string>> HardenedKeys = {
    {"max_connections_per_address", "64"}, {"request_deadline_seconds", "10"},
    {"max_header_bytes", "16384"},         {"max_header_lines", "64"},
    {"archive_uploads_per_name", "50"},    {"archive_uploads_per_address", "200"},
};
// Has to be changed together with the entry in HardenedKeys: uploadFlood judges by this constant
// while the service follows the key.
constexpr int UploadsPerName = 50;  // archive_uploads_per_name above
constexpr int HashMemoryBudgetMiB = 256;  // hash_memory_mib's default: the memory of 4 password hashes

// Filled by main before the watchdog or any scenario starts and only read after that, which is why
// the client threads use it without a lock.
struct Options {
  bool shortRun = false;
  std::vector<std::string> scenarios;
  std::string url;
  std::string service = QV_SERVICE_EXE;
  unsigned seed = 0;
};
Options options;

// ---- one scenario's line

std::string jsonText(std::string_view text) {
  std::string out = "\"";
  for (const unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", c);
      out += escape;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

// Collects what one scenario has to say. A figure's value is stored as finished JSON, so line()
// can join the pairs without knowing their types. Any entry in faults turns the verdict to FAULT,
// unless skipped is set: then the same list carries the reason for skipping.
struct Result {
  std::string name;
  std::vector<std::pair<std::string, std::string>> figures;  // key, JSON value
  std::vector<std::string> faults;
  bool skipped = false;

  void number(const std::string& key, double value) {
    char text[32];
    // Whole numbers are written without decimals and others with two: 5 gives 5, 2.5 gives 2.50.
    // Infinity and NaN have no JSON form and become -1.00.
    if (std::isfinite(value) && value == std::floor(value) && std::fabs(value) < 1e15) {
      std::snprintf(text, sizeof text, "%.0f", value);
    } else {
      std::snprintf(text, sizeof text, "%.2f", std::isfinite(value) ? value : -1.0);
    }
    figures.emplace_back(key, text);
  }
  void text(const std::string& key, const std::string& value) { figures.emplace_back(key, jsonText(value)); }
  void fault(const std::string& why) { faults.push_back(why); }
  std::string line() const {
    // Figures keep the order in which the scenario added them, between the name and the verdict;
    // several faults are joined with "; ".
    std::string out = "{\"scenario\":" + jsonText(name);
    for (const auto& [key, value] : figures) out += "," + jsonText(key) + ":" + value;
    std::string reason;
    for (const auto& why : faults) reason += (reason.empty() ? "" : "; ") + why;
    // skipped is tested before faults, because startOwn records its reason for skipping as a
    // fault.
    out += ",\"verdict\":" + jsonText(skipped ? "skipped" : faults.empty() ? "bounded" : "FAULT");
    out += ",\"reason\":" + jsonText(skipped ? reason : faults.empty() ? "held within its limits" : reason) + "}";
    return out;
  }
};

// ---- the service under test

std::atomic<pid_t> currentService{-1};             // for the watchdog
// Three states: no value means not probed yet, an empty set means every hardened key is accepted,
// and otherwise it names the keys to leave out. The first service started decides it for all later
// scenarios of the run.
std::optional<std::set<std::string>> refusedKeys;  // hardened keys the service does not know; probed once

std::string keyOf(const std::string& line) {
  // Gives "archive_max_files" for "archive_max_files = 5". Without an equals sign find returns
  // npos, and the whole line is taken as the key.
  std::string key = line.substr(0, line.find('='));
  while (!key.empty() && key.back() == ' ') key.pop_back();
  return key;
}

// The scenario's own keys, then the hardened keys it did not set; keys the service refuses are left out.
std::string configText(const std::string& scenarioKeys) {
  // A key the scenario sets itself is not written a second time from HardenedKeys: with
  // "archive_uploads_per_name = 1000000" given, the hardened 50 is left out. Before the probe has
  // run nothing is filtered, so the first start tries every key.
  std::string text = "[service]\n";
  std::set<std::string> set;
  std::istringstream lines(scenarioKeys);
  for (std::string line; std::getline(lines, line);) {
    // Noted as set even when the line itself is then left out as refused.
    set.insert(keyOf(line));
    if (!refusedKeys || !refusedKeys->count(keyOf(line))) text += line + "\n";
  }
  for (const auto& [key, value] : HardenedKeys) {
    if (!set.count(key) && (!refusedKeys || !refusedKeys->count(key))) text += key + " = " + value + "\n";
  }
  return text;
}

// The service of one scenario: our own process, or the one --url names.
struct Target {
  ServiceProcess process;
  Endpoint endpoint;
  // False for a service given by URL. Scenarios look at it before they read the process's memory
  // or data folder, which exist only for a service started here.
  bool own = false;

  // A scenario that configures, kills or restarts its service cannot run
  // against a service given by URL: it is skipped, saying why (by default,
  // the keys it needs).
  bool startOwn(Result& result, const std::string& scenarioKeys, const char* why = nullptr) {
    if (!options.url.empty()) {
      result.skipped = true;
      std::string keys = scenarioKeys;
      while (!keys.empty() && keys.back() == '\n') keys.pop_back();
      // Turns "a = 1\nb = 2" into "a = 1,b = 2" for the one-line reason. The final line break was
      // removed first, so no comma is left hanging at the end.
      std::replace(keys.begin(), keys.end(), '\n', ',');
      result.fault(why ? why : "needs its own service (" + keys + ")");
      return false;
    }
    return start(result, scenarioKeys);
  }

  bool start(Result& result, const std::string& scenarioKeys = "") {
    // With a URL the scenario's keys have no effect, and own stays false. The result can be
    // dereferenced because main has already refused any URL for which loopbackEndpoint gives
    // nothing.
    if (!options.url.empty()) {
      endpoint = *loopbackEndpoint(options.url);
      return true;
    }
    own = true;
    const std::string tag = "attack-" + result.name;
    // The first start of the run also finds out which keys the service knows. It tries the full
    // configuration, and only when that fails does it probe the hardened keys one by one and try
    // once more without the refused ones. Later starts go straight to the last branch, already
    // filtered.
    if (!refusedKeys) {
      if (!process.start(options.service, tag, configText(scenarioKeys))) {
        // Probe each hardened key alone: the service stops at start on a key it does not know.
        refusedKeys.emplace();
        for (const auto& [key, value] : HardenedKeys) {
          ServiceProcess probe;
          if (!probe.start(options.service, tag + "-probe", "[service]\n" + key + " = " + value + "\n")) {
            refusedKeys->insert(key);
          }
        }
        if (!process.start(options.service, tag, configText(scenarioKeys))) {
          result.fault("could not start the service: " + process.error());
          return false;
        }
      } else {
        // Everything was accepted: the empty set marks the probing as done, so a later failed
        // start is reported as a failure and not probed.
        refusedKeys.emplace();
      }
    } else if (!process.start(options.service, tag, configText(scenarioKeys))) {
      result.fault("could not start the service: " + process.error());
      return false;
    }
    // Puts the refused keys on the scenario's line, so that whoever reads its figures knows which
    // limits were not in force.
    if (!refusedKeys->empty()) {
      std::string keys;
      for (const auto& key : *refusedKeys) keys += (keys.empty() ? "" : " ") + key;
      result.text("config_keys_refused", keys);
    }
    currentService = process.pid();
    endpoint = *loopbackEndpoint(process.url());
    return true;
  }
  // A restarted service has a new process id and may have a new address, so both are read again.
  // Copies of the old endpoint, such as the one a NormalLoad holds, are not updated; make such
  // objects after the restart or use target.endpoint.
  bool restart() {
    const bool up = process.restart();
    currentService = process.pid();
    if (up) endpoint = *loopbackEndpoint(process.url());
    return up;
  }
  ~Target() {
    // Cleared before the process is stopped: once it is gone the system may give its id to another
    // process, and the watchdog or the signal handler would then kill that one.
    currentService = -1;
    process.stop();
  }
};

// ---- requests a client makes

const std::string PoolPhp = "/php-pool/php/pool.php";

// The check value covers the plain texts, before percent encoding. With no record it is the form
// that registration and deletion use here.
std::string crcOf(std::string_view name, std::string_view password, std::string_view record = {}) {
  return qv::web::requestCheckText(qv::web::requestCheck(name, password, record));
}

std::string registrationQuery(const std::string& name, const std::string& password) {
  return PoolPhp + "?a=n&l=" + percentEncode(name) + "&p=" + percentEncode(password) + "&crc=" + crcOf(name, password);
}

// Registers a player (trying again while the service says it is busy); the reply body.
std::string registerPlayer(const Endpoint& endpoint, const std::string& source, const std::string& name,
                           const std::string& password, const std::string& headers = "") {
  Reply reply;
  // At most five tries, one straight after the other, each with a 20 s limit. Any reply other than
  // the busy one ends the loop, a lost connection included; after five busy replies the busy text
  // itself is returned.
  for (int attempt = 0; attempt < 5; ++attempt) {
    reply = request(endpoint, source, "GET", registrationQuery(name, password), headers, "", 20000);
    if (reply.body != "klaida:perkrauta") break;
  }
  return reply.status == 0 ? "(no reply)" : reply.body;
}

// A record with a sequence number in field 14 (stored byte for byte, unused by the service).
constexpr std::size_t SequenceField = 14;
std::string recordWith(long sequence, int rating) {
  // Starts from the template so that every field a record must have is there, and changes two.
  // SequenceField counts from 1, hence index 13 here, while killDuringAttacks passes 14 to
  // fieldOf.
  auto fields = *qv::service::splitRecord(qv::service::playerRecordTemplate());
  fields[0] = std::to_string(rating);
  fields[SequenceField - 1] = std::to_string(sequence);
  return qv::service::joinRecord(fields);
}

std::string writeQuery(const std::string& name, const std::string& password, const std::string& record) {
  // The record is percent-encoded for the query but goes into the check value as it is.
  return PoolPhp + "?a=w&l=" + percentEncode(name) + "&p=" + percentEncode(password) + "&i=" + percentEncode(record) +
         "&crc=" + crcOf(name, password, record);
}

std::string readRecord(const Endpoint& endpoint, const std::string& name) {
  // The reader's address ends in 254, which normalAddress does not hand out, so these reads do not
  // count against one of the load's clients.
  return request(endpoint, "127.0.1.254", "GET", PoolPhp + "?a=r&l=" + percentEncode(name)).body;
}

// An archive upload: the winner logs in with the query the hardened service
// asks (user, p, crc over user + password + pair) unless anonymous.
Reply uploadArchive(const Endpoint& endpoint, const std::string& source, const std::string& winner,
                    const std::string& loser, const std::string& password, std::size_t bytes, bool anonymous,
                    int timeoutMs = 10000) {
  // The same text names the upload and goes into the check value in place of a record, which ties
  // the login to this winner and loser.
  const std::string pair = winner + "-" + loser;
  std::string target = "/php-pool/upload.php?zaide=" + percentEncode(pair);
  if (!anonymous) {
    target +=
        "&user=" + percentEncode(winner) + "&p=" + percentEncode(password) + "&crc=" + crcOf(winner, password, pair);
  }
  std::string file(bytes, '\0');
  // Filler made of capital letters only, so the content holds neither line breaks nor hyphens that
  // could resemble a multipart boundary. It depends on the length alone: 80000 bytes begin with Y
  // (80000 % 26 = 24), then F (31 % 26 = 5).
  for (std::size_t i = 0; i < bytes; ++i) file[i] = static_cast<char>('A' + (i * 7 + bytes) % 26);
  const auto [headers, body] = multipartFile(file);
  return request(endpoint, source, "POST", target, headers, body, timeoutMs);
}

std::string address(int second, int third, int fourth) {
  return "127." + std::to_string(second) + "." + std::to_string(third) + "." + std::to_string(fourth);
}
// The last number runs from 1 to 250 and then wraps, so client 250 shares the address of client 0.
// It avoids 0 and 255.
std::string normalAddress(int i) { return address(0, 1, 1 + i % 250); }
std::string attackerAddress(int block, int i) { return address(0, block, 1 + i % 250); }

// Runs body(i) for i in [0, n) on n threads started together.
void together(int n, const std::function<void(int)>& body) {
  // Each thread waits here until all n have arrived, so the bodies overlap even though the threads
  // are created one by one. The scenarios that race a limit depend on it.
  std::barrier start(n);
  std::vector<std::thread> threads;
  threads.reserve(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    threads.emplace_back([&, i] {
      start.arrive_and_wait();
      body(i);
    });
  }
  // Returns when every body has ended; this is what lets the bodies use the caller's local
  // variables by reference.
  for (auto& thread : threads) thread.join();
}

// A leading dot marks a temporary file: with temporary set those are counted, otherwise all the
// others. A folder that cannot be opened counts as empty, since the error is taken up in the error
// code and the loop has nothing to walk.
std::size_t countFiles(const std::string& folder, bool temporary) {
  std::size_t count = 0;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    const std::string name = entry.path().filename().string();
    if ((name[0] == '.') == temporary) ++count;
  }
  return count;
}

// Rows of the game's archive index, read through a read-only connection.
long archiveRows(const std::string& dataDir) {
  sqlite3* db = nullptr;
  // Stays -1 when the database cannot be opened or the query fails, so callers can tell that from
  // an empty index.
  long rows = -1;
  const std::string path = dataDir + "/pool/players.sqlite";
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    // The service may be writing at this moment; the query waits up to 5 s for its lock before it
    // fails.
    sqlite3_busy_timeout(db, 5000);
    sqlite3_stmt* count = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT count(*) FROM archive", -1, &count, nullptr) == SQLITE_OK &&
        sqlite3_step(count) == SQLITE_ROW) {
      rows = sqlite3_column_int64(count, 0);
    }
    sqlite3_finalize(count);
  }
  // Closed on both paths: SQLite usually hands out a connection object even when opening fails,
  // and closing a null one does nothing.
  sqlite3_close(db);
  return rows;
}

// ---- the normal load: what players do while the service is attacked

class NormalLoad {
 public:
  // The rate is for all clients together. The vectors get their full size here and are not resized
  // afterwards, so each client thread writes to its own element without a lock.
  NormalLoad(const Endpoint& endpoint, int clients, double rate)
      : endpoint_(endpoint),
        clients_(clients),
        rate_(rate),
        lastAcknowledged_(static_cast<std::size_t>(clients), 0),
        lastSent_(static_cast<std::size_t>(clients), 0),
        latencies_(static_cast<std::size_t>(clients)) {}
  ~NormalLoad() { stop(); }

  // Names and passwords follow from the number alone: client 3 is "Norm3x" with "np23757".
  // hashFlood relies on this to log in as client 0 beside the load.
  static std::string nameOf(int i) { return "Norm" + std::to_string(i) + "x"; }
  static std::string passwordOf(int i) { return "np" + std::to_string(i * 7919 % 100003); }

  bool setUp() {
    std::atomic<int> failed{0};
    // Up to four workers share the registrations; with 16 clients worker 1 takes 1, 5, 9 and 13.
    // That keeps the number of passwords being hashed at once small.
    together(std::min(clients_, 4), [&](int worker) {
      for (int i = worker; i < clients_; i += std::min(clients_, 4)) {
        const auto reply = registerPlayer(endpoint_, normalAddress(i), nameOf(i), passwordOf(i));
        // A name already taken counts as ready: a service given by URL may still hold the players
        // of an earlier run, whose passwords are the same.
        if (reply != "PR0" && reply != "klaida:uzimtas") ++failed;
      }
    });
    return failed == 0;
  }

  // Each client on its own fixed schedule; a latency counts from the moment its request was due.
  void start(bool writesOnly = false) {
    stopping_ = false;
    const auto began = Clock::now() + Ms(100);
    // With 16 clients at 100 requests per second each one sends every 160 ms, and client i begins
    // i * 10 ms after the first, so the requests are spread evenly. In short runs 4 clients at 30
    // per second send about every 133 ms each.
    const auto interval = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(clients_ / rate_));
    for (int i = 0; i < clients_; ++i) {
      threads_.emplace_back([this, i, began, interval, writesOnly] {
        std::mt19937 random(static_cast<unsigned>(i) * 2654435761u + options.seed);
        auto due = began + interval * i / clients_;
        long sequence = lastSent_[static_cast<std::size_t>(i)];
        for (long n = 0; !stopping_; ++n) {
          // A late client does not wait for the next slot. With an interval of 160 ms and a reply
          // that takes 500 ms, the next request was due at 160 but leaves at 500, and its latency
          // already includes 340 ms. A stalled service thus shows in the percentiles instead of
          // merely lowering the number of requests.
          std::this_thread::sleep_until(due);
          if (stopping_) break;
          const auto t0 = due;
          due += interval;
          // Writes and reads take turns, beginning with a write; writesOnly makes every request a
          // write.
          const bool write = writesOnly || n % 2 == 0;
          bool ok = false;
          if (write) {
            ++sequence;
            // Noted before the request is sent. If the service stores the write but its reply is
            // lost, the stored number is still within what killDuringAttacks accepts.
            lastSent_[static_cast<std::size_t>(i)] = sequence;
            const auto reply = request(endpoint_, normalAddress(i), "GET",
                                       writeQuery(nameOf(i), passwordOf(i), recordWith(sequence, 1001 + n % 1999)));
            ok = reply.status == 200 && reply.body == "PR0";
            // Sequence numbers only grow, so the last acknowledged one also stands for the earlier
            // ones of this client: the stored record must be at least this new.
            if (ok) lastAcknowledged_[static_cast<std::size_t>(i)] = sequence;
          } else {
            const int other = static_cast<int>(random() % static_cast<unsigned>(clients_));
            const auto reply = request(endpoint_, normalAddress(i), "GET", PoolPhp + "?a=r&l=" + nameOf(other));
            ok = reply.status == 200 && reply.body.size() >= 24;
          }
          if (!ok) ++failures_;
          ++requests_;
          latencies_[static_cast<std::size_t>(i)].ms.push_back(
              std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        }
      });
    }
  }

  // Waits for the requests still in flight, so it can block for as long as one of them may take.
  // Calling it again does nothing, as the thread list is then empty; the destructor relies on that
  // after a scenario's own call.
  void stop() {
    stopping_ = true;
    for (auto& thread : threads_) thread.join();
    threads_.clear();
  }

  // Its figures on the scenario's line; the failures (and in full runs the p99) judged.
  void report(Result& result) {
    // The latencies are read without a lock, so stop() must have returned before this is called.
    Latencies all;
    for (auto& l : latencies_) all.ms.insert(all.ms.end(), l.ms.begin(), l.ms.end());
    result.number("load_rate", rate_);
    result.number("load_requests", static_cast<double>(requests_.load()));
    result.number("load_failures", static_cast<double>(failures_.load()));
    result.number("load_p50_ms", all.percentile(0.50));
    result.number("load_p99_ms", all.percentile(0.99));
    result.number("load_max_ms", all.percentile(1.0));
    // With no requests the failure count is 0 as well, and the run would otherwise look good
    // without having measured anything.
    if (requests_ == 0) result.fault("no normal request was answered");
    if (failures_ > 0) {
      result.fault("normal requests failed or went unanswered: " + std::to_string(failures_.load()) + " of " +
                   std::to_string(requests_.load()));
    }
    const double target = options.shortRun ? ShortLoadP99TargetMs : LoadP99TargetMs;
    result.number("load_p99_target_ms", target);
    if (all.percentile(0.99) >= target) {
      result.fault("normal load p99 " + std::to_string(static_cast<int>(all.percentile(0.99))) + " ms >= " +
                   std::to_string(static_cast<int>(target)) + " ms");
    }
  }

  // These two are written by the client threads without a lock; read them after stop().
  const std::vector<long>& lastAcknowledged() const { return lastAcknowledged_; }
  const std::vector<long>& lastSent() const { return lastSent_; }
  int clients() const { return clients_; }

 private:
  Endpoint endpoint_;
  int clients_;
  double rate_;
  std::vector<long> lastAcknowledged_;
  std::vector<long> lastSent_;
  std::vector<Latencies> latencies_;
  std::vector<std::thread> threads_;
  std::atomic<bool> stopping_{false};
  std::atomic<long> requests_{0};
  std::atomic<long> failures_{0};
};

// Fewer clients at a lower total rate in short runs, but a similar load per client: 7.5 requests
// per second each against 6.25 in full runs.
int loadClients() { return options.shortRun ? 4 : 16; }
double loadRate() { return options.shortRun ? 30 : 100; }

// ---- slow clients (fault 1)

struct SlowFigures {
  // opened and refused add up to the sockets that were tried. openNow is not kept up to date here;
  // SlowAttack::figures counts it when asked.
  int opened = 0;
  int refused = 0;  // connections the service did not take
  int closedByService = 0;
  int openNow = 0;
};

// Slow clients: sockets that trickle a request in, a header line (or, for a
// body, one byte) every `every`, in groups whose figures are kept apart.
class SlowAttack {
 public:
  SlowAttack(const Endpoint& endpoint, bool body, Clock::duration every)
      : endpoint_(endpoint), body_(body), every_(every) {}

  void open(int group, const std::vector<std::string>& sources, int count) {
    // Both texts leave the request unfinished. The header form lacks the blank line that would end
    // it; the body form is a complete header that promises 80000 bytes, which at one byte every 3
    // s would take 240,000 s to deliver.
    const std::string head =
        body_ ? "POST /php-pool/upload.php?zaide=Slow-Loris HTTP/1.1\r\nHost: " + endpoint_.host +
                    "\r\nContent-Type: multipart/form-data; boundary=b\r\nContent-Length: 80000\r\n\r\n"
              : "GET " + PoolPhp + "?a=r&l=Slow HTTP/1.1\r\nHost: " + endpoint_.host + "\r\n";
    auto& figures = figures_[group];
    for (int i = 0; i < count; ++i) {
      // Sources are used in turn, so 300 sockets over 10 addresses make 30 on each. Failing to
      // connect and failing to send the opening text both count as refused.
      Socket socket = connectTo(endpoint_, sources[static_cast<std::size_t>(i) % sources.size()], 300);
      if (!socket.valid() || !sendAll(socket.fd(), head, Clock::now() + Ms(300))) {
        ++figures.refused;
        continue;
      }
      ++figures.opened;
      sockets_.push_back({group, std::move(socket)});
    }
    // The first piece is due one full interval after the opening, and opening a further group
    // moves that moment for the sockets already open too.
    next_ = Clock::now() + every_;
  }

  // Keeps trickling while keepGoing() says so.
  void pump(const std::function<bool()>& keepGoing) {
    // Each turn waits up to 100 ms in poll, also when no socket is left, so keepGoing is asked
    // about ten times a second and the loop does not spin.
    while (keepGoing()) {
      // Whatever the service says to a slow client ends it (a reply or a close).
      std::vector<pollfd> waits;
      // Rebuilt every turn from the sockets still open. POLLRDHUP also reports a service that has
      // closed just its sending side.
      for (auto& [group, socket] : sockets_) {
        if (socket.valid()) waits.push_back({socket.fd(), POLLIN | POLLRDHUP, 0});
      }
      ::poll(waits.data(), waits.size(), 100);
      std::size_t w = 0;
      // Walks the sockets in the same order as the loop that filled waits and moves w on for valid
      // ones only, so both lists stay in step. Closing a socket here cannot disturb that, because
      // its entry has already been passed.
      for (auto& [group, socket] : sockets_) {
        if (!socket.valid()) continue;
        if (waits[w++].revents != 0) closed(group, socket);
      }
      if (Clock::now() >= next_) {
        // Advanced by the interval and not set from the present time, so a slow round of sending
        // does not stretch the rhythm.
        next_ += every_;
        ++line_;
        // The header lines are numbered, so no two on a connection have the same name. A body
        // piece is a single byte.
        const std::string piece = body_ ? "a" : "X-Slow-" + std::to_string(line_) + ": 1\r\n";
        for (auto& [group, socket] : sockets_) {
          if (socket.valid() && !sendAll(socket.fd(), piece, Clock::now() + Ms(50))) closed(group, socket);
        }
      }
    }
  }
  void pumpUntil(Clock::time_point end) {
    pump([end] { return Clock::now() < end; });
  }

  // Works on a copy, so asking twice does not count the open sockets twice. For a group that was
  // not opened, all figures are 0.
  SlowFigures figures(int group) {
    SlowFigures figures = figures_[group];
    for (auto& [g, socket] : sockets_) figures.openNow += g == group && socket.valid() ? 1 : 0;
    return figures;
  }
  // Closing from this side leaves closedByService as it was; read the group's figures first, since
  // openNow is 0 afterwards.
  void close(int group) {
    for (auto& [g, socket] : sockets_) {
      if (g == group) socket.close();
    }
  }

 private:
  void closed(int group, Socket& socket) {
    ++figures_[group].closedByService;
    socket.close();
  }

  Endpoint endpoint_;
  bool body_;
  Clock::duration every_;
  Clock::time_point next_;
  long line_ = 0;
  // Closed sockets keep their entry and become invalid, which is why every loop over this list
  // tests valid().
  std::vector<std::pair<int, Socket>> sockets_;
  std::map<int, SlowFigures> figures_;
};

void slowClients(Result& result, bool body) {
  Target target;
  if (!target.start(result)) return;
  // The normal players are registered before the first slow socket opens, so a failure in setting
  // up cannot be the effect of the slow clients.
  NormalLoad load(target.endpoint, loadClients(), loadRate());
  if (!load.setUp()) return result.fault("setting up the normal players failed");
  // Full runs take each group alone and outlast request_deadline_seconds (10); short runs take both at once,
  // long enough for a normal request to give up (5 s).
  const auto phase = std::chrono::seconds(options.shortRun ? 6 : 20);
  const int count = 300;
  enum { Spread, OneAddress };
  std::vector<std::string> spread;
  // 300 sockets over ten addresses are 30 each, under the 64 of max_connections_per_address. The
  // second group opens all 300 from one address, where that limit should turn most of them away.
  for (int i = 0; i < 10; ++i) spread.push_back(attackerAddress(2, i));
  SlowAttack attack(target.endpoint, body, std::chrono::seconds(3));
  load.start();
  attack.open(Spread, spread, count);
  SlowFigures many;
  // The first group is read and closed before the second opens, so each phase shows its own
  // effect. In short runs it stays open, and its figures are read after the common phase.
  if (!options.shortRun) {
    attack.pumpUntil(Clock::now() + phase);
    many = attack.figures(Spread);
    attack.close(Spread);
  }
  attack.open(OneAddress, {attackerAddress(3, 0)}, count);
  attack.pumpUntil(Clock::now() + phase);
  // The normal requests still waiting finish (or give up) while the attack goes on.
  std::atomic<bool> stopped{false};
  // stop() blocks until the load's last requests have ended, so it runs on a thread of its own
  // while this one keeps the slow sockets trickling. Stopping the load here directly would let the
  // slow clients fall silent while normal requests still wait.
  std::thread stopper([&] {
    load.stop();
    stopped = true;
  });
  attack.pump([&] { return !stopped; });
  stopper.join();
  if (options.shortRun) many = attack.figures(Spread);
  const auto one = attack.figures(OneAddress);
  result.number("slow_sockets", count);
  result.number("seconds_per_phase", static_cast<double>(phase.count()));
  result.text("phases", options.shortRun ? "together" : "one after the other");
  result.number("spread_opened", many.opened);
  result.number("spread_closed_by_service", many.closedByService);
  result.number("spread_open_at_end", many.openNow);
  result.number("one_address_opened", one.opened);
  result.number("one_address_refused", one.refused);
  result.number("one_address_closed_by_service", one.closedByService);
  result.number("one_address_open_at_end", one.openNow);
  load.report(result);
  // Judged in full runs alone: their phase of 20 s outlasts the 10 s request deadline, while the 6
  // s of a short run end before a service has to close anything.
  if (!options.shortRun && (many.openNow > 0 || one.openNow > 0)) {
    result.fault(std::to_string(many.openNow + one.openNow) + " slow requests still open after " +
                 std::to_string(static_cast<int>(phase.count())) + " s");
  }
}

// ---- header flood (fault 2)

void headerFlood(Result& result) {
  Target target;
  if (!target.start(result)) return;
  NormalLoad load(target.endpoint, loadClients(), loadRate());
  if (!load.setUp()) return result.fault("setting up the normal players failed");
  // The most that one connection sends in one flood: 16 MiB in short runs, 64 MiB in full ones.
  // Eight connections can thus offer 128 or 512 MiB at once.
  const std::size_t cap = options.shortRun ? 16u << 20 : 64u << 20;
  const int connections = 8;
  // Read after the normal players are set up, so the growth reported belongs to the flood and the
  // load and not to starting the service.
  const long baseline = target.own ? target.process.residentKiB() : 0;
  std::atomic<long> peak{baseline};
  std::atomic<bool> sampling{true};
  std::thread sampler([&] {
    // For a service given by URL the loop ends at once, as there is no process to measure. This
    // thread is the only one that writes peak, so reading and then storing it loses nothing.
    while (sampling && target.own) {
      peak = std::max(peak.load(), target.process.residentKiB());
      std::this_thread::sleep_for(Ms(20));
    }
  });
  load.start();
  // One slot per connection: each thread writes only its own, and they are read after together()
  // has joined the threads.
  std::vector<std::size_t> sent(connections, 0);
  std::vector<int> status(connections, 0);
  std::atomic<int> floods{0};
  // Each connection floods again as soon as a flood ends, for as long as the normal load is measured.
  const auto measured = Clock::now() + std::chrono::seconds(options.shortRun ? 4 : 10);
  together(connections, [&](int k) {
    const auto deadline = Clock::now() + std::chrono::seconds(options.shortRun ? 15 : 60);
    std::string batch;
    const std::string filler(1000, 'f');
    // A line is a little over 1000 bytes, so one batch is 65 lines and about 65,900 bytes. That is
    // past both hardened limits, 16384 bytes and 64 lines, before a second batch goes out.
    for (int line = 0; batch.size() < 64 * 1024; ++line)
      batch += "X-Flood-" + std::to_string(line) + ": " + filler + "\r\n";
    do {
      Socket socket = connectTo(target.endpoint, attackerAddress(2, 20 + k));
      if (!socket.valid()) {
        std::this_thread::sleep_for(Ms(20));
        // In a do-while loop this jumps to the condition, so a service that takes no connections
        // cannot hold the loop beyond its time limits.
        continue;
      }
      ++floods;
      sendAll(socket.fd(), "GET " + PoolPhp + "?a=r&l=Flood HTTP/1.1\r\nHost: " + target.endpoint.host + "\r\n",
              deadline);
      std::size_t done = 0;
      bool open = true;
      // Sends until the cap is reached or a send fails, as it does once the service has closed the
      // connection. Only batches sent whole are counted, so the figure can fall short of the bytes
      // that really left.
      while (done < cap && open) {
        open = sendAll(socket.fd(), batch, deadline);
        if (open) done += batch.size();
      }
      // The blank line that completes the request follows only when the whole flood was taken; a
      // 200 therefore means that the service read all of it.
      if (open) sendAll(socket.fd(), "\r\n", deadline);
      const int got = readReply(socket.fd(), Clock::now() + std::chrono::seconds(5)).status;
      auto& mine = sent[static_cast<std::size_t>(k)];
      mine = std::max(mine, done);
      if (got == 200) {  // read whole: shown once, not piled up in the service's memory again
        status[static_cast<std::size_t>(k)] = 200;
        break;
      }
      std::this_thread::sleep_for(Ms(10));
    } while (Clock::now() < measured && Clock::now() < deadline);
  });
  // The order matters: the load ends first, then the sampling, and the sampler is joined before
  // peak is read for the result.
  load.stop();
  sampling = false;
  sampler.join();
  std::size_t most = 0;
  int accepted = 0;
  for (int k = 0; k < connections; ++k) {
    most = std::max(most, sent[static_cast<std::size_t>(k)]);
    if (status[static_cast<std::size_t>(k)] == 200) ++accepted;
  }
  // The sampled sizes are in KiB, so dividing by 1024 gives MiB. Below, growth above 32 MiB is a
  // fault, less than what two connections send at the 16 MiB cap of short runs.
  const double growthMiB = static_cast<double>(peak - baseline) / 1024.0;
  result.number("connections", connections);
  result.number("floods", floods);
  result.number("cap_mib_each", static_cast<double>(cap >> 20));
  result.number("most_header_bytes_sent", static_cast<double>(most));
  result.number("answered_200", accepted);
  if (target.own) result.number("rss_growth_mib", growthMiB);
  load.report(result);
  if (accepted > 0) result.fault(std::to_string(accepted) + " flooding connections were read whole and answered 200");
  if (target.own && growthMiB > 32) {
    result.fault("service memory grew " + std::to_string(static_cast<int>(growthMiB)) + " MiB under header floods");
  }
}

// ---- hash flood (fault 3)

double medianOf(std::vector<double> values) {
  // Takes its values as a copy because it sorts them. For an even count it gives the upper of the
  // two middle values: 3 for 1, 2, 3, 4.
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

void hashFlood(Result& result) {
  Target target;
  // With three registrations allowed per address, the three just below use up the allowance of
  // this source, so its later ones ought to be refused for the limit.
  if (!target.startOwn(result, "registrations_per_address = 3\n")) return;
  const Endpoint& endpoint = target.endpoint;
  const std::string attacker = attackerAddress(2, 30);
  for (int i = 0; i < 3; ++i) registerPlayer(endpoint, attacker, "Hf" + std::to_string(i) + "x", "hfpw");
  NormalLoad load(endpoint, loadClients(), loadRate());
  if (!load.setUp()) return result.fault("setting up the normal players failed");
  // What one full password check costs here, unhurried: in time, and in the service's processor time
  // (which the machine's other work does not change).
  std::vector<double> checks;
  // Processor time is read before and after the three checks and divided by three. The normal load
  // has not started yet, so the difference belongs to these checks.
  const double cpuBefore = target.process.cpuSeconds();
  for (int i = 0; i < 3; ++i) {
    const auto t0 = Clock::now();
    // Hf0x was registered above with this password, so the service has to carry out a real check
    // against its stored hash.
    request(endpoint, normalAddress(200), "GET", PoolPhp + "?a=c&l=Hf0x&p=hfpw", "", "", 20000);
    checks.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
  }
  const double hashMs = medianOf(checks);
  const double hashCpuMs = (target.process.cpuSeconds() - cpuBefore) * 1000 / 3;
  // The service's memory, its hashing helpers' included, sampled through the flood.
  const long memoryBefore = target.process.treeResidentKiB();
  // Holds the highest sample, not a sum. It starts at the size before the flood, so the growth
  // cannot come out negative.
  std::atomic<long> memoryPeak{memoryBefore};
  std::atomic<bool> sampling{true};
  std::thread sampler([&] {
    while (sampling) {
      memoryPeak = std::max(memoryPeak.load(), target.process.treeResidentKiB());
      std::this_thread::sleep_for(Ms(10));
    }
  });
  load.start();
  // Taken after the load has started; the difference to the reading behind the refused
  // registrations gives their cost per request.
  const double cpuAtFlood = target.process.cpuSeconds();
  // 1. Registrations refused for the address's player limit: nothing to hash.
  const int refusedCount = options.shortRun ? 12 : 120;
  std::mutex mutex;
  std::vector<double> refusedMs;
  std::map<std::string, int> refusedReplies;
  together(8, [&](int worker) {
    // Each worker takes every eighth number, so every name is used once: with 12 requests worker 0
    // sends numbers 0 and 8, and worker 7 sends number 7.
    for (int k = worker; k < refusedCount; k += 8) {
      const auto t0 = Clock::now();
      const auto reply =
          request(endpoint, attacker, "GET", registrationQuery("HfR" + std::to_string(k) + "x", "hfpw"), "", "", 30000);
      const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
      // One lock guards the reply counts and times of all parts of this scenario; it is taken
      // after the request has ended, so it does not hold up the other clients.
      std::lock_guard lock(mutex);
      refusedMs.push_back(ms);
      ++refusedReplies[reply.status == 0 ? "(no reply)" : reply.body];
    }
  });
  // Includes the normal load's share, small beside a password hash.
  const double refusedCpuMs = (target.process.cpuSeconds() - cpuAtFlood) * 1000 / refusedCount;
  // 2. The same with wrong passwords from many addresses, while a real player logs in.
  std::atomic<bool> flooding{true};
  std::vector<double> loginMs;
  std::map<std::string, int> loginReplies;
  // Logs in as the load's first player, with the right password, about every 250 ms plus the reply
  // time. The slowest login and the replies show whether honest players still get through.
  std::thread realLogins([&] {
    while (flooding) {
      const auto t0 = Clock::now();
      const auto reply =
          request(endpoint, normalAddress(201), "GET",
                  PoolPhp + "?a=c&l=" + NormalLoad::nameOf(0) + "&p=" + NormalLoad::passwordOf(0), "", "", 30000);
      const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
      {
        std::lock_guard lock(mutex);
        loginMs.push_back(ms);
        ++loginReplies[reply.status == 0 ? "(no reply)" : reply.body];
      }
      std::this_thread::sleep_for(Ms(250));
    }
  });
  // More at once than the service has workers (16), also in short runs: a
  // service whose hashing may hold them all keeps the normal load waiting.
  const int wrongAddresses = 40;
  std::atomic<int> wrongPasswords{0};
  std::map<std::string, int> wrongReplies;
  // Repeats the refused registrations, under other names, so that they overlap with the wrong
  // passwords. Their replies are not counted; the first round has already measured them.
  std::thread registrations([&] {
    together(8, [&](int worker) {
      for (int k = worker; k < refusedCount; k += 8) {
        request(endpoint, attacker, "GET", registrationQuery("HfS" + std::to_string(k) + "x", "hfpw"), "", "", 30000);
      }
    });
  });
  together(wrongAddresses, [&](int k) {
    // Below failed_logins_per_address: each of these is a fair check.
    for (int n = 0; n < (options.shortRun ? 2 : 5); ++n) {
      // Forty addresses with two tries each make 80 wrong passwords in short runs, and with five
      // each 200 in full ones, all against the same player.
      const auto reply = request(endpoint, attackerAddress(3, k), "GET",
                                 PoolPhp + "?a=c&l=Hf0x&p=wrong" + std::to_string(n), "", "", 30000);
      ++wrongPasswords;
      std::lock_guard lock(mutex);
      ++wrongReplies[reply.status == 0 ? "(no reply)" : reply.body];
    }
  });
  // The real logins go on until both the wrong passwords and the repeated registrations are
  // through, so the logins measured fall within the flood. After that the load is stopped, and the
  // memory sampler last, so it sees all of it.
  registrations.join();
  flooding = false;
  realLogins.join();
  load.stop();
  sampling = false;
  sampler.join();
  const double memoryGrowthMiB = static_cast<double>(memoryPeak - memoryBefore) / 1024.0;
  const double refusedMedian = medianOf(refusedMs);
  result.number("password_check_ms", hashMs);
  result.number("refused_registrations", refusedCount);
  result.number("refused_registration_median_ms", refusedMedian);
  result.number("password_check_cpu_ms", hashCpuMs);
  result.number("refused_registration_cpu_ms", refusedCpuMs);
  std::string replies;
  // Gives the replies as "reply=count" pairs parted by spaces, in the order of the map's keys.
  for (const auto& [reply, n] : refusedReplies)
    replies += (replies.empty() ? "" : " ") + reply + "=" + std::to_string(n);
  result.text("refused_registration_replies", replies);
  result.number("wrong_passwords", wrongPasswords);
  result.number("wrong_password_addresses", wrongAddresses);
  replies.clear();
  for (const auto& [reply, n] : wrongReplies) replies += (replies.empty() ? "" : " ") + reply + "=" + std::to_string(n);
  result.text("wrong_password_replies", replies);
  result.number("real_logins", static_cast<double>(loginMs.size()));
  // An empty list has no greatest element to dereference, so it is reported as 0.
  result.number("real_login_max_ms", loginMs.empty() ? 0 : *std::max_element(loginMs.begin(), loginMs.end()));
  replies.clear();
  for (const auto& [reply, n] : loginReplies) replies += (replies.empty() ? "" : " ") + reply + "=" + std::to_string(n);
  result.text("real_login_replies", replies);
  result.number("rss_growth_mib", memoryGrowthMiB);
  load.report(result);
  // Each hash holds 64 MiB; the budget (hash_memory_mib, 256 by default) bounds them together.
  if (memoryGrowthMiB > HashMemoryBudgetMiB + 64) {
    // Reached above 256 + 64 = 320 MiB of growth: the extra 64 leaves room for the service's other
    // memory beside the budget.
    result.fault("hashing took the service " + std::to_string(static_cast<int>(memoryGrowthMiB)) +
                 " MiB more at once (budget " + std::to_string(HashMemoryBudgetMiB) + " MiB)");
  }
  // Judged on processor time where the calibration measured one (a hash costs far more than a clock tick).
  const bool hashed = hashCpuMs >= 20 ? refusedCpuMs >= 0.5 * hashCpuMs : refusedMedian >= 0.5 * hashMs;
  // Example: where one check costs 100 ms of processor time, a refusal costing 50 ms or more
  // counts as hashed. Where calibration measured less than 20 ms of processor time, the medians of
  // the elapsed times are compared in the same way.
  if (hashed) {
    result.fault("a registration refused for the address limit costs a password hash (" +
                 std::to_string(static_cast<int>(refusedCpuMs)) + " ms processor time and median " +
                 std::to_string(static_cast<int>(refusedMedian)) + " ms each; one check " +
                 std::to_string(static_cast<int>(hashCpuMs)) + " ms processor time, " +
                 std::to_string(static_cast<int>(hashMs)) + " ms)");
  }
}

// ---- archive uploads (fault 4)

void uploadFlood(Result& result) {
  Target target;
  if (!target.start(result)) return;
  const Endpoint& endpoint = target.endpoint;
  // The winner needs an account to log in with, and the loser is registered as well so that the
  // pair names two real players.
  registerPlayer(endpoint, attackerAddress(2, 40), "UpA", "uppw");
  registerPlayer(endpoint, attackerAddress(2, 40), "UpB", "uppw");
  NormalLoad load(endpoint, loadClients(), loadRate());
  if (!load.setUp()) return result.fault("setting up the normal players failed");
  const int uploads = options.shortRun ? 120 : 400;
  std::atomic<int> storedAnonymous{0}, storedLoggedIn{0};
  load.start();
  const auto t0 = Clock::now();
  // First a full round without a login, then one with it. Eight workers on eight addresses send 50
  // uploads each per round in full runs, well under the 200 per address, so in the second round
  // the limit of 50 per winner is the one that should act.
  for (const bool anonymous : {true, false}) {
    together(8, [&](int worker) {
      for (int k = worker; k < uploads; k += 8) {
        const auto reply =
            uploadArchive(endpoint, attackerAddress(2, 41 + worker), "UpA", "UpB", "uppw", 80000, anonymous);
        // The body and not the status tells whether the upload was stored; each round adds to its
        // own counter.
        if (reply.body == "PR0") ++(anonymous ? storedAnonymous : storedLoggedIn);
      }
    });
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
  // The flood goes on (uncounted) for as long as the normal load is measured.
  const auto measured = t0 + std::chrono::seconds(options.shortRun ? 4 : 10);
  std::atomic<int> more{0};
  together(8, [&](int worker) {
    // Alternates uploads without and with a login. If the counted rounds already took longer than
    // the measured time, the loop does not run at all.
    for (int k = 0; Clock::now() < measured; ++k) {
      uploadArchive(endpoint, attackerAddress(2, 41 + worker), "UpA", "UpB", "uppw", 80000, k % 2 == 0);
      ++more;
    }
  });
  load.stop();
  result.number("uploads_after_counting", more);
  result.number("uploads_each_way", uploads);
  result.number("upload_bytes", 80000);
  result.number("seconds", seconds);
  result.number("stored_without_login", storedAnonymous);
  result.number("stored_with_login", storedLoggedIn);
  if (target.own)
    result.number("archive_files", static_cast<double>(countFiles(target.process.dataDir() + "/pool/archive", false)));
  load.report(result);
  // Without a login a single stored upload is a fault; with one, up to 50 are in order and the
  // 51st is not.
  if (storedAnonymous > 0) result.fault(std::to_string(storedAnonymous) + " archive uploads stored without a login");
  if (storedLoggedIn > UploadsPerName) {
    result.fault(std::to_string(storedLoggedIn) + " uploads of one winner stored in a day (limit " +
                 std::to_string(UploadsPerName) + ")");
  }
}

void archiveCapRace(Result& result) {
  Target target;
  // The cap of 5 is far below the upload limits of 50 per name and 200 per address, and the 40
  // uploads use four addresses with ten each. The cap is therefore the limit they meet first.
  if (!target.startOwn(result, "archive_max_files = 5\n")) return;
  const Endpoint& endpoint = target.endpoint;
  registerPlayer(endpoint, attackerAddress(2, 45), "CapA", "cappw");
  registerPlayer(endpoint, attackerAddress(2, 45), "CapB", "cappw");
  std::atomic<int> stored{0}, full{0};
  together(40, [&](int k) {
    const auto reply = uploadArchive(endpoint, attackerAddress(2, 46 + k % 4), "CapA", "CapB", "cappw", 2000, false);
    if (reply.body == "PR0") ++stored;
    if (reply.status == 507) ++full;
  });
  // Files on disk, rows in the index and acknowledged uploads are counted apart, because a race
  // could break one and leave the others right. Any of them above 5 is a fault.
  const auto files = countFiles(target.process.dataDir() + "/pool/archive", false);
  const long rows = archiveRows(target.process.dataDir());
  result.number("cap", 5);
  result.number("concurrent_uploads", 40);
  result.number("acknowledged", stored);
  result.number("refused_507", full);
  result.number("archive_files", static_cast<double>(files));
  result.number("index_rows", static_cast<double>(rows));
  if (files > 5 || rows > 5 || stored > 5) {
    result.fault("the archive cap of 5 was raced: " + std::to_string(files) + " files, " + std::to_string(rows) +
                 " index rows");
  }
}

// ---- photo racing deletion (fault 5)

std::string jpegOf(std::size_t bytes) {
  // Only the first bytes look like a JPEG; the rest is filler. The size must be at least 4, as
  // those bytes are written without a check.
  std::string jpeg(bytes, 'j');
  jpeg[0] = '\xFF';
  jpeg[1] = '\xD8';
  jpeg[2] = '\xFF';
  jpeg[3] = '\xE0';
  return jpeg;
}

void photoRace(Result& result) {
  Target target;
  // The race needs photos stored back to back; the photo quotas would end it early.
  if (!target.start(result, "photo_uploads_per_name = 0\nphoto_uploads_per_address = 0\n")) return;
  const Endpoint& endpoint = target.endpoint;
  const int trials = options.shortRun ? 4 : 15;
  int outlived = 0, photosStored = 0, deletions = 0;
  for (int t = 0; t < trials; ++t) {
    // The seed is part of the name, so runs with different seeds against the same service mostly
    // use different players; trial 3 with seed 5417 gives "Ph3x417".
    const std::string name = "Ph" + std::to_string(t) + "x" + std::to_string(options.seed % 1000);
    const std::string password = "phpw" + std::to_string(t);
    const std::string source = attackerAddress(2, 50 + t);
    // A trial whose player could not be registered is passed over. It still counts among the
    // trials but not among the deletions.
    if (registerPlayer(endpoint, source, name, password) != "PR0") continue;
    const std::string crc = crcOf(name, password);
    const std::string auth = "user=" + name + "&p=" + password + "&crc=" + crc;
    std::atomic<int> stored{0};
    std::atomic<bool> deleted{false};
    // Photos stored back to back (each write ends in an fsync) while the player is deleted in their midst.
    together(5, [&](int k) {
      // Threads 0 to 3 upload and the fifth deletes. An uploader ends at the first reply other
      // than PR0, which is to be expected once its player is gone, or after 50 photos at the
      // latest.
      if (k < 4) {
        const auto [headers, body] = multipartFile(jpegOf(3000));
        for (int n = 0; n < 50 && !deleted; ++n) {
          const auto reply =
              request(endpoint, source, "POST", "/php-pool/foto/uploadfoto.php?a=rasyti&" + auth, headers, body, 30000);
          if (reply.body != "PR0") break;
          ++stored;
        }
      } else {
        // Gives the uploaders a head start, so that the deletion arrives while photos are being
        // written and not before the first one.
        std::this_thread::sleep_for(Ms(20));
        const auto reply = request(endpoint, source, "GET",
                                   PoolPhp + "?a=t&l=" + name + "&p=" + password + "&crc=" + crc, "", "", 30000);
        if (reply.body == "PR0") deleted = true;
      }
    });
    photosStored += stored;
    deletions += deleted ? 1 : 0;
    // Without a deletion there is no new owner of the name to compare with, so the trial says
    // nothing about the race.
    if (!deleted) continue;
    // The name registered again belongs to someone new: no photo of the old player.
    registerPlayer(endpoint, source, name, "other" + password);
    const auto photo = request(endpoint, source, "GET", "/php-pool/foto/" + name + ".jpg");
    const auto record = readRecord(endpoint, name);
    // Two signs count, and either is enough: the old photo is still served under the name, or the
    // new player's record has its photo flag set.
    if (photo.status == 200 || qv::service::fieldOf(record, '`', qv::service::FieldPhotoFlag) == "1") ++outlived;
  }
  result.number("trials", trials);
  result.number("deletions", deletions);
  result.number("photo_uploads_acknowledged", photosStored);
  result.number("photo_outlived_player", outlived);
  // If no deletion got through, outlived is 0 as well, and the scenario would pass without having
  // tested anything.
  if (deletions == 0) result.fault("no deletion succeeded: the race was not run");
  if (outlived > 0) {
    result.fault("in " + std::to_string(outlived) + " of " + std::to_string(deletions) +
                 " trials the new player of the name was served the deleted player's photo");
  }
}

// ---- concurrent wrong passwords (fault 6)

void guardRace(Result& result) {
  const int limit = 10;
  Target target;
  if (!target.startOwn(result, "failed_logins_per_address = " + std::to_string(limit) + "\n")) return;
  const Endpoint& endpoint = target.endpoint;
  registerPlayer(endpoint, attackerAddress(2, 60), "Guard", "guardpw");
  // All attempts come from one address at the same moment, twice the limit in short runs and
  // twelve times in full ones. That tests whether checking the count and raising it can be passed
  // by several requests at once.
  const int attempts = options.shortRun ? 20 : 120;
  std::atomic<int> checked{0}, limited{0}, other{0};
  std::mutex mutex;
  std::map<std::string, int> others;
  together(attempts, [&](int k) {
    const auto reply = request(endpoint, attackerAddress(2, 61), "GET",
                               PoolPhp + "?a=c&l=Guard&p=wrong" + std::to_string(k), "", "", 60000);
    // The reply tells which way an attempt went: wrong password means that it was fully checked,
    // the other text that the limit refused it. Whatever else comes back is counted with its text,
    // so it cannot pass for either.
    if (reply.body == "klaida:slaptazodis") {
      ++checked;
    } else if (reply.body == "klaida:per_daug") {
      ++limited;
    } else {
      ++other;
      std::lock_guard lock(mutex);
      ++others[reply.status == 0 ? "(no reply)" : reply.body];
    }
  });
  std::string otherText;
  for (const auto& [reply, n] : others) otherText += (otherText.empty() ? "" : " ") + reply + "=" + std::to_string(n);
  result.number("concurrent_wrong_passwords", attempts);
  result.number("limit", limit);
  result.number("fully_checked", checked);
  result.number("refused_per_daug", limited);
  result.number("other_replies", other);
  if (!otherText.empty()) result.text("other_reply_texts", otherText);
  // Exactly 10 checked is in order; the eleventh is a fault.
  if (checked > limit) {
    result.fault(std::to_string(checked) + " of " + std::to_string(attempts) +
                 " concurrent wrong passwords were fully checked; the limit is " + std::to_string(limit));
  }
}

// ---- SIGKILL during uploads (fault 7)

void orphans(Result& result) {
  Target target;
  // Upload limits out of the way: every upload is a write to be cut short.
  if (!target.startOwn(result, "archive_uploads_per_name = 1000000\narchive_uploads_per_address = 1000000\n",
                       "kills and restarts its own service"))
    return;
  const int uploaders = options.shortRun ? 4 : 8;
  // The last index, equal to uploaders, registers the loser that all pairs share; the others
  // register one winner for each upload thread.
  together(uploaders + 1, [&](int k) {
    registerPlayer(target.endpoint, attackerAddress(2, 70), k < uploaders ? "OrW" + std::to_string(k) : "OrL", "orpw");
  });
  const int rounds = options.shortRun ? 3 : 8;
  // The seed fixes the sequence of delays before the kills, so a run can be repeated with the same
  // ones.
  std::mt19937 random(options.seed);
  std::atomic<int> acknowledged{0};
  for (int round = 0; round < rounds; ++round) {
    std::atomic<bool> running{true};
    std::vector<std::thread> threads;
    for (int k = 0; k < uploaders; ++k) {
      threads.emplace_back([&, k] {
        // An upload without a reply ends the thread, since the service has most likely been
        // killed. The flag ends those whose last upload was still answered.
        while (running) {
          const auto reply = uploadArchive(target.endpoint, attackerAddress(2, 71 + k), "OrW" + std::to_string(k),
                                           "OrL", "orpw", 80000, false, 3000);
          if (reply.body == "PR0") ++acknowledged;
          if (reply.status == 0) break;
        }
      });
    }
    // Waits between 300 and 799 ms, so that the kills of the different rounds fall at different
    // points of an upload.
    std::this_thread::sleep_for(Ms(300 + random() % 500));
    // Killed while the uploads are still running; clearing the flag first would let them finish
    // and leave nothing cut short. The threads are joined before the restart because they read
    // target.endpoint, which the restart replaces.
    target.process.kill();
    running = false;
    for (auto& thread : threads) thread.join();
    if (!target.restart())
      return result.fault("the service did not start again after SIGKILL: " + target.process.error());
  }
  // Give a restarted service a moment for whatever it tidies at start.
  std::this_thread::sleep_for(Ms(300));
  const std::string data = target.process.dataDir();
  const auto files = countFiles(data + "/pool/archive", false);
  // Photo storage is looked at too, though this scenario uploads archives only.
  const auto temporary = countFiles(data + "/pool/archive", true) + countFiles(data + "/pool/photos", true);
  const long rows = archiveRows(data);
  result.number("kills", rounds);
  result.number("uploads_acknowledged", acknowledged);
  result.number("archive_files", static_cast<double>(files));
  result.number("index_rows", static_cast<double>(rows));
  result.number("temporary_files", static_cast<double>(temporary));
  // Each stored file must have its row and each row its file, whatever was cut short. The
  // comparison is signed, so an unreadable index, -1, also shows up as a difference.
  if (static_cast<long>(files) != rows) {
    result.fault(std::to_string(files) + " archive files but " + std::to_string(rows) + " index rows after SIGKILL");
  }
  if (temporary > 0) result.fault(std::to_string(temporary) + " temporary files left after SIGKILL and restart");
  if (rows < 0) result.fault("the archive index could not be read");
}

// ---- access log lines (fault 8)

void logForging(Result& result) {
  Target target;
  if (!target.startOwn(result, "access_log = true\n")) return;
  // Also the address the requests really come from, so both true and forged log lines contain it
  // and both are found by searching for it.
  const std::string source = address(0, 2, 90);  // the address the forged lines name
  const std::vector<std::string> targets = {
      PoolPhp + "?a=r&l=Nobody",
      "/php-pool/php/nustatymai0.php",
      "/php-pool/php/pool.php%0a127.0.2.90%20GET%20/forged%20200?a=r&l=X",
      "/php-pool/x%0d%0a127.0.2.90%20GET%20/admin%20200",
      "/php-pool/x%0d127.0.2.90%20GET%20/carriage%20200",
      "/%0a127.0.2.90%20POST%20/php-pool/upload.php%20200%0a127.0.2.90%20GET%20/twice%20200",
      "/html/pagalba.htm%0A127.0.2.90%20GET%20/upper%20200",
  };
  // The paths go out as they stand: their percent codes are already written, and it is for the
  // service to decode them. %0a is a line feed and %0d a carriage return, in both upper and lower
  // case.
  for (const auto& path : targets) request(target.endpoint, source, "GET", path);
  // The log is written by another process; this gives the last line time to arrive before the file
  // is read.
  std::this_thread::sleep_for(Ms(200));
  std::ifstream in(target.process.stderrPath(), std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  const std::string log = text.str();
  // A terminal shows a carriage return as a new line too. A forged line starts with a request of our making.
  const std::vector<std::string> forgeries = {"127.0.2.90 GET /forged",   "127.0.2.90 GET /admin",
                                              "127.0.2.90 GET /carriage", "127.0.2.90 POST /php-pool/upload.php",
                                              "127.0.2.90 GET /twice",    "127.0.2.90 GET /upper"};
  int lines = 0, forged = 0, carriageReturns = 0;
  std::size_t begin = 0;
  while (begin < log.size()) {
    // Cuts at either character, so CR LF gives one extra empty line, which matches nothing below.
    std::size_t end = log.find_first_of("\r\n", begin);
    if (end == std::string::npos) end = log.size();
    const std::string_view line = std::string_view(log).substr(begin, end - begin);
    if (line.find("127.0.2.90") != std::string_view::npos) ++lines;
    // rfind with position 0 tests just the start of the line. The same text further inside an
    // honest line, as part of the logged path, is not counted as forged.
    for (const auto& forgery : forgeries) forged += line.rfind(forgery, 0) == 0 ? 1 : 0;
    if (end < log.size() && log[end] == '\r') ++carriageReturns;
    begin = end + 1;
  }
  result.number("requests", static_cast<double>(targets.size()));
  result.number("log_lines", lines);
  result.number("forged_lines", forged);
  result.number("carriage_returns", carriageReturns);
  if (forged > 0 || carriageReturns > 0) {
    result.fault(std::to_string(forged) + " forged access log lines and " + std::to_string(carriageReturns) +
                 " carriage returns from " + std::to_string(targets.size()) + " requests");
  }
  // One line for each of the seven requests: fewer means that a request was not logged, more that
  // one was split into several lines with the address in them.
  if (lines != static_cast<int>(targets.size())) {
    result.fault(std::to_string(targets.size()) + " requests gave " + std::to_string(lines) + " access log lines");
  }
}

// ---- the forwarded-for header (fault 9)

void forwardedFor(Result& result) {
  const int limit = 3;
  Target target;
  if (!target.startOwn(result, "client_address_header = X-Forwarded-For\nregistrations_per_address = " +
                                   std::to_string(limit) + "\n"))
    return;
  // The proxy (127.0.2.100) appends the real client, 10.20.30.40; the client wrote the rest.
  const int attempts = options.shortRun ? 6 : 10;
  int registered = 0;
  // The first entry of the header differs in every request and the last stays the same. A service
  // that counts by the last one stops after 3 players; one that counts by the first sees a new
  // client each time and registers them all.
  for (int k = 0; k < attempts; ++k) {
    const auto reply =
        registerPlayer(target.endpoint, attackerAddress(2, 100), "Xff" + std::to_string(k) + "x", "xffpw",
                       "X-Forwarded-For: 198.51.100." + std::to_string(k + 1) + ", 10.20.30.40\r\n");
    if (reply == "PR0") ++registered;
  }
  result.number("registrations", attempts);
  result.number("limit", limit);
  result.number("registered", registered);
  if (registered > limit) {
    result.fault(std::to_string(registered) + " players registered from one address behind the proxy (limit " +
                 std::to_string(limit) + "): the client-written entry was believed");
  }
}

// ---- methods (fault 10)

void methods(Result& result) {
  Target target;
  if (!target.start(result)) return;
  const Endpoint& endpoint = target.endpoint;
  const std::string source = attackerAddress(2, 110);
  const std::string name = "Meth" + std::to_string(options.seed % 1000) + "x";
  registerPlayer(endpoint, source, name, "methpw");
  // The record is read before and after the HEAD request, and only a difference between the two
  // counts. What HEAD itself replies does not matter here.
  const std::string before = readRecord(endpoint, name);
  // Carries its own rating and sequence number, so that a write, if it took place, shows in the
  // comparison.
  const std::string changed = recordWith(777, 1999);
  request(endpoint, source, "HEAD", writeQuery(name, "methpw", changed));
  const std::string after = readRecord(endpoint, name);
  const bool headWrote = before != after;
  result.number("head_write_changed_record", headWrote ? 1 : 0);
  if (headWrote) result.fault("HEAD a=w changed the record");

  // Four methods that HTTP clients do use and one made-up word; the service is expected to answer
  // all five with 405.
  const std::vector<std::string> others = {"PUT", "DELETE", "OPTIONS", "PATCH", "BREW"};
  std::vector<int> status(others.size(), 0);
  std::vector<double> ms(others.size(), 0);
  Reply longReply;
  bool closed = false;
  double openMs = 0;
  // One thread per method and one more for the overlong request line. Run together, several slow
  // replies do not add up, and each thread writes only its own slot or variables.
  together(static_cast<int>(others.size()) + 1, [&](int k) {
    if (k < static_cast<int>(others.size())) {
      const auto t0 = Clock::now();
      status[static_cast<std::size_t>(k)] =
          request(endpoint, source, others[static_cast<std::size_t>(k)], PoolPhp + "?a=r&l=" + name).status;
      ms[static_cast<std::size_t>(k)] = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
      return;
    }
    // A request line too long to take: refused, and the connection closed at once.
    Socket socket = connectTo(endpoint, source);
    // The 20,000 letters alone exceed the 16384 bytes allowed for a header.
    const std::string longTarget = PoolPhp + "?a=r&l=" + std::string(20000, 'L');
    sendAll(socket.fd(), "GET " + longTarget + " HTTP/1.1\r\nHost: " + endpoint.host + "\r\n\r\n",
            Clock::now() + std::chrono::seconds(2));
    longReply = readReply(socket.fd(), Clock::now() + std::chrono::seconds(5));
    const auto t0 = Clock::now();
    // readReply may already have seen the connection end. If not, the loop waits up to 3 s for it
    // and throws away any further bytes; recv giving 0 or an error means closed.
    closed = longReply.closed;
    char byte;
    while (!closed && Clock::now() - t0 < std::chrono::seconds(3)) {
      pollfd wait{socket.fd(), POLLIN, 0};
      if (::poll(&wait, 1, 100) == 1 && ::recv(socket.fd(), &byte, 1, 0) <= 0) closed = true;
    }
    openMs = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
  });
  for (std::size_t k = 0; k < others.size(); ++k) {
    result.number(others[k] + "_status", status[k]);
    result.number(others[k] + "_ms", ms[k]);
    // Status 0 stands for no reply at all and is named as such in the fault.
    if (status[k] != 405) {
      result.fault(others[k] + " got " +
                   (status[k] == 0 ? std::string("no reply within 5 s") : std::to_string(status[k])) + ", not 405");
    }
  }
  result.number("long_target_status", longReply.status);
  // -1 says that the connection was still open when the waiting ended.
  result.number("long_target_open_ms", closed ? openMs : -1);
  // This also catches status 0: a connection dropped without a reply does not count as a proper
  // refusal.
  if (longReply.status < 400) result.fault("a 20 000-byte request target was not refused");
  if (!closed || openMs > 2000) result.fault("the connection stayed open after refusing a request line");
}

// ---- nicks (fault 11)

void nick(Result& result) {
  Target target;
  if (!target.start(result)) return;
  const std::string tag = std::to_string(options.seed % 100);
  // In the traditional IRC case mapping the square and curly brackets are the upper and lower case
  // of the same letters, so both names are one nick on such a server. They register from two
  // addresses, which keeps a limit per address out of the result.
  const std::string first = "Ab[c]" + tag;
  const std::string second = "Ab{c}" + tag;
  const std::string a = registerPlayer(target.endpoint, attackerAddress(2, 120), first, "nickpw");
  const std::string b = registerPlayer(target.endpoint, attackerAddress(2, 121), second, "nickpw");
  result.text("first", first + " " + a);
  result.text("second", second + " " + b);
  if (a != "PR0") result.fault("the first name was refused: " + a);
  if (b == "PR0") result.fault(first + " and " + second + " are one IRC nick but registered as two players");
}

// ---- tournament searches without a login

// A record with games enough to organise (field 2, won-lost).
std::string experiencedRecord() {
  auto fields = *qv::service::splitRecord(qv::service::playerRecordTemplate());
  fields[1] = "25-5";
  return qv::service::joinRecord(fields);
}

std::string trnQuery(const std::string& user, const std::string& password, const std::string& query,
                     const std::string& record = {}) {
  // The record goes into the check value alone and must be the same text that the caller put into
  // the query. Requests without a record leave it empty.
  return "/php-pool/php/trn.php?" + query + "&user=" + percentEncode(user) + "&pw=" + percentEncode(password) +
         "&crc=" + crcOf(user, password, record);
}

// Copies tournament 1 as ids 2..count+1, each with its own organiser and
// players (the names with the copy's number), straight into the database of
// a stopped service, and sets the database's version back so that a service
// with indexes makes them at start. An error text, or empty.
std::string plantTournaments(const std::string& dataDir, int count) {
  sqlite3* db = nullptr;
  const std::string path = dataDir + "/pool/players.sqlite";
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    return "cannot open " + path;
  }
  sqlite3_busy_timeout(db, 5000);
  // The recursion starts at 2 and runs to count + 1: a count of 3 gives ids 2, 3 and 4. In copy 2
  // "SfOrg^" becomes "SfO2x^" and "SfPax" becomes "SfA2x", so no copy matches a search for the
  // first tournament's people. The columns are blobs, so they are cast to text for replace and
  // back again.
  const std::string sql =
      "BEGIN; WITH RECURSIVE seq(n) AS (SELECT 2 UNION ALL SELECT n + 1 FROM seq WHERE n <= " +
      std::to_string(count) +
      ") INSERT INTO tournaments(id, record, bracket, password_hash, extra, updated_at) "
      "SELECT n, CAST(replace(CAST(record AS TEXT), 'SfOrg^', 'SfO' || n || 'x^') AS BLOB), "
      "CAST(replace(replace(CAST(bracket AS TEXT), 'SfPa', 'SfA' || n), 'SfPb', 'SfB' || n) AS BLOB), "
      "password_hash, extra, updated_at FROM seq, tournaments WHERE id = 1; COMMIT; PRAGMA user_version = 1;";
  char* message = nullptr;
  std::string error;
  // The message is SQLite's own and is freed below; freeing a null one does nothing. After an
  // error the open transaction is rolled back when the connection closes.
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
    error = message != nullptr ? message : "unknown";
  }
  sqlite3_free(message);
  sqlite3_close(db);
  return error;
}

void searchFlood(Result& result) {
  Target target;
  if (!target.startOwn(result, "", "plants tournaments in its own service's database")) return;
  const std::string source = attackerAddress(2, 150);
  const std::string password = "sfpw";
  // Each player gets a record with enough games before the tournament is made. The names must go
  // on containing "SfOrg", "SfPa" and "SfPb", which plantTournaments looks for.
  for (const std::string name : {"SfOrg", "SfPax", "SfPbx"}) {
    registerPlayer(target.endpoint, source, name, password);
    request(target.endpoint, source, "GET", writeQuery(name, password, experiencedRecord()));
  }
  const std::string record = "Taure`-`4`1`a`2`1`2030-1-1-0-0-0`1`1`1000-3000`1`1`4`0`720`2`SfOrg^1500`0`"
                             "2026.12.18; 20:20:00";
  // Two steps, each needing PR0: a=n first, then a=w with the record, which is part of its check
  // value. The second is not sent if the first fails.
  const bool created =
      request(target.endpoint, source, "GET", trnQuery("SfOrg", password, "a=n&l=1&p=a")).body == "PR0" &&
      request(target.endpoint, source, "GET",
              trnQuery("SfOrg", password, "a=w&l=1&i=" + percentEncode(record), record)).body == "PR0";
  for (const std::string name : {"SfPax", "SfPbx"}) {
    request(target.endpoint, source, "GET",
            trnQuery(name, password, "a=reg&l=1&pass=a&zaid=" + name + "&kom=" + name));
  }
  if (!created) return result.fault("the first tournament could not be made");
  const int copies = options.shortRun ? 50000 : 100000;
  // The service must be down while its database is changed from outside; the restart then finds
  // the planted rows and the older version number.
  target.process.kill();
  const auto planting = Clock::now();
  if (const std::string error = plantTournaments(target.process.dataDir(), copies); !error.empty()) {
    return result.fault("planting the tournaments failed: " + error);
  }
  const double plantS = std::chrono::duration<double>(Clock::now() - planting).count();
  const auto starting = Clock::now();
  if (!target.restart()) {
    return result.fault("the service did not start on the planted data: " + target.process.error());
  }
  // Includes whatever the service does with the planted data before it is up, such as making its
  // indexes.
  const double startS = std::chrono::duration<double>(Clock::now() - starting).count();

  // Made after the restart, because the load keeps a copy of the endpoint.
  NormalLoad load(target.endpoint, loadClients(), loadRate());
  if (!load.setUp()) return result.fault("setting up the normal players failed");
  // Searches nothing matches, by organiser and by player, and the longest list, without a login.
  const int searchers = 16;
  std::mutex mutex;
  Latencies searchMs;
  std::atomic<int> answered{0}, unanswered{0};
  load.start();
  const auto until = Clock::now() + std::chrono::seconds(options.shortRun ? 4 : 10);
  together(searchers, [&](int k) {
    for (int n = 0; Clock::now() < until; ++n) {
      // The kind alternates for each searcher, and neighbours begin with different ones, so
      // searches by organiser and by player run side by side all the time.
      const std::string kind = (k + n) % 2 == 0 ? "19" : "0";
      const auto t0 = Clock::now();
      const auto reply = request(target.endpoint, attackerAddress(3, 150 + k), "GET",
                                 "/php-pool/php/trn.php?a=pateikti&nr=100&i=Nobody" + std::to_string(k) +
                                     "x&nr1=" + kind,
                                 "", "", 15000);
      const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
      std::lock_guard lock(mutex);
      searchMs.ms.push_back(ms);
      // No tournament matches these names, so the right answer is status 200 with an empty body.
      // Anything else counts as unanswered, also a reply that lists something.
      ++(reply.status == 200 && reply.body.empty() ? answered : unanswered);
    }
  });
  load.stop();
  // What they find when they match: the one tournament of its organiser and of its players.
  const std::string list = "/php-pool/php/trn.php?a=pateikti&nr=10&i=";
  // Sent after the flood, as a check that quick empty answers do not come from a search that finds
  // nothing at all. Both replies must begin with "1|", the id of the first tournament.
  const auto matching = request(target.endpoint, source, "GET", list + "SfOrg&nr1=19");
  const auto byPlayer = request(target.endpoint, source, "GET", list + "SfPax&nr1=0");
  result.number("tournaments", copies + 1);
  result.number("plant_s", plantS);
  result.number("start_s", startS);
  result.number("searchers", searchers);
  result.number("searches", static_cast<double>(answered + unanswered));
  result.number("searches_unanswered", unanswered);
  result.number("search_p50_ms", searchMs.percentile(0.50));
  result.number("search_p99_ms", searchMs.percentile(0.99));
  load.report(result);
  if (matching.body.rfind("1|", 0) != 0 || byPlayer.body.rfind("1|", 0) != 0) {
    result.fault("a search by the first tournament's organiser or player did not find it");
  }
}

// ---- SIGKILL while attacked: no acknowledged write lost

void killDuringAttacks(Result& result) {
  Target target;
  if (!target.startOwn(result, "", "kills and restarts its own service")) return;
  registerPlayer(target.endpoint, attackerAddress(2, 130), "KdA", "kdpw");
  registerPlayer(target.endpoint, attackerAddress(2, 130), "KdB", "kdpw");
  NormalLoad load(target.endpoint, loadClients(), loadRate());
  if (!load.setUp()) return result.fault("setting up the normal players failed");
  std::mt19937 random(options.seed);
  const double window = options.shortRun ? 3 : 12;
  // Between 1 and 4 s after the start in short runs, and between 1 and 13 s in full ones. The
  // first second lets some writes be acknowledged, without which there would be nothing to check.
  const double killAt = 1.0 + std::uniform_real_distribution<double>(0, window)(random);
  std::atomic<bool> attacking{true};
  // Writes only, so that as many acknowledged writes as possible are at stake when the kill comes.
  load.start(true);
  std::vector<std::thread> attackers;
  attackers.emplace_back([&] {
    std::vector<std::string> sources;
    for (int i = 0; i < 5; ++i) sources.push_back(attackerAddress(2, 131 + i));
    // A hundred sockets over five addresses, 20 on each and so under the connection limit, each
    // sending one header line per second.
    SlowAttack slow(target.endpoint, false, Ms(1000));
    slow.open(0, sources, 100);
    slow.pump([&] { return attacking.load(); });
  });
  for (int k = 0; k < 3; ++k) {
    attackers.emplace_back([&, k] {
      while (attacking) {
        const auto reply =
            uploadArchive(target.endpoint, attackerAddress(2, 140 + k), "KdA", "KdB", "kdpw", 80000, k == 0, 3000);
        // Between the kill and the end of the scenario connections fail at once; the pause keeps
        // these threads from spinning until then.
        if (reply.status == 0) std::this_thread::sleep_for(Ms(50));
      }
    });
  }
  attackers.emplace_back([&] {
    for (int n = 0; attacking; ++n) {
      // Wrong passwords from 50 addresses in turn, so that no single one soon reaches its limit
      // and the service goes on checking them.
      request(target.endpoint, attackerAddress(3, 100 + n % 50), "GET", PoolPhp + "?a=c&l=KdA&p=wrong", "", "", 3000);
    }
  });
  std::this_thread::sleep_for(std::chrono::duration<double>(killAt));
  // The kill comes while the load and the other clients are all still at work. Requests that fail
  // afterwards are expected, which is why this scenario does not call load.report.
  target.process.kill();
  load.stop();
  attacking = false;
  for (auto& thread : attackers) thread.join();
  if (!target.restart())
    return result.fault("the service did not start again after SIGKILL: " + target.process.error());
  int lost = 0, acknowledgedClients = 0;
  long acknowledgedWrites = 0;
  for (int i = 0; i < load.clients(); ++i) {
    const long acknowledged = load.lastAcknowledged()[static_cast<std::size_t>(i)];
    acknowledgedWrites += acknowledged;
    // A client without an acknowledged write was promised nothing, so it is left out of the check.
    if (acknowledged == 0) continue;
    ++acknowledgedClients;
    const std::string stored =
        qv::service::fieldOf(readRecord(target.endpoint, NormalLoad::nameOf(i)), '`', SequenceField);
    // An unreadable or missing record gives 0, which is below any acknowledged number and so
    // counts as lost.
    const long sequence = std::atol(stored.c_str());
    // With 41 acknowledged and 42 sent, a stored 41 or 42 is right: the last write may have been
    // kept without its reply arriving. 40 means that a promised write is gone, and 43 was not sent
    // at all.
    if (sequence < acknowledged || sequence > load.lastSent()[static_cast<std::size_t>(i)]) ++lost;
  }
  result.number("killed_after_s", killAt);
  result.number("writers", load.clients());
  // The sum of each client's highest acknowledged number. Earlier writes that went unanswered are
  // contained in it, hence "upto".
  result.number("writes_acknowledged_upto", static_cast<double>(acknowledgedWrites));
  result.number("writers_checked", acknowledgedClients);
  result.number("acknowledged_writes_lost", lost);
  if (acknowledgedClients == 0) result.fault("no write was acknowledged before the kill");
  if (lost > 0) result.fault(std::to_string(lost) + " players lost an acknowledged write to SIGKILL");
}

// ---- the command

struct Scenario {
  const char* name;
  std::function<void(Result&)> run;
};

const std::vector<Scenario>& scenarios() {
  // Built once and kept for the whole run, so the pointers main takes into it stay valid. Its
  // order is the order of running, whatever the order on the command line.
  static const std::vector<Scenario> all = {
      {"slowloris-headers", [](Result& r) { slowClients(r, false); }},
      {"slowloris-body", [](Result& r) { slowClients(r, true); }},
      {"header-flood", headerFlood},
      {"hash-flood", hashFlood},
      {"upload-flood", uploadFlood},
      {"archive-cap-race", archiveCapRace},
      {"photo-race", photoRace},
      {"guard-race", guardRace},
      {"orphans", orphans},
      {"log-forging", logForging},
      {"xff", forwardedFor},
      {"methods", methods},
      {"nick", nick},
      {"kill-during-attacks", killDuringAttacks},
      {"search-flood", searchFlood},
  };
  return all;
}

void usage(std::FILE* out) {
  std::fputs(
      "usage: service_attack (--all | --scenario NAME ...) [--short] [--seed N] [--url URL | --service PATH]\n"
      "  Replays hostile clients against a quorvanta-service on loopback, one JSON line per scenario.\n"
      "  --short: CI length (the normal load's p99 judged against 1 s, not 100 ms). --url: a running service\n"
      "  on 127.0.0.0/8 or ::1\n"
      "  (scenarios that need their own config or kill the service are skipped).\n  scenarios:",
      out);
  for (const auto& scenario : scenarios()) std::fprintf(out, " %s", scenario.name);
  std::fputs("\n", out);
}

}  // namespace

int main(int argc, char** argv) {
  bool all = false;
  // A random seed unless --seed replaces it below. It is printed at the start, so a run can be
  // repeated with the same names and delays.
  options.seed = static_cast<unsigned>(std::random_device{}());
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Takes the following argument as the option's value and moves i past it, so the loop does not
    // read it as an option. If there is none, the program ends with status 2.
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) {
        usage(stderr);
        std::exit(2);
      }
      return argv[++i];
    };
    if (arg == "--all")
      all = true;
    else if (arg == "--short")
      options.shortRun = true;
    else if (arg == "--scenario")
      options.scenarios.push_back(value());
    else if (arg == "--url")
      options.url = value();
    else if (arg == "--service")
      options.service = value();
    else if (arg == "--seed")
      options.seed = static_cast<unsigned>(std::stoul(value()));
    else {
      usage(arg == "--help" ? stdout : stderr);
      return arg == "--help" ? 0 : 2;
    }
  }
  // Checked once, before anything connects. Hostile traffic can thus go to this machine only, and
  // Target::start may use the endpoint without testing it again.
  if (!options.url.empty() && !loopbackEndpoint(options.url)) {
    std::fprintf(stderr, "service_attack: %s is not a loopback address (127.0.0.0/8 or ::1); refused\n",
                 options.url.c_str());
    return 2;
  }
  std::vector<const Scenario*> chosen;
  // Picked by walking the table, so a scenario named twice, or named together with --all, runs
  // once.
  for (const auto& scenario : scenarios()) {
    if (all ||
        std::find(options.scenarios.begin(), options.scenarios.end(), scenario.name) != options.scenarios.end()) {
      chosen.push_back(&scenario);
    }
  }
  // One unknown name stops the whole run before any scenario starts, so a misspelt one cannot go
  // unnoticed among good ones.
  for (const auto& name : options.scenarios) {
    if (std::none_of(scenarios().begin(), scenarios().end(), [&](const Scenario& s) { return name == s.name; })) {
      std::fprintf(stderr, "service_attack: no scenario %s\n", name.c_str());
      usage(stderr);
      return 2;
    }
  }
  if (chosen.empty()) {
    usage(stderr);
    return 2;
  }
  // Services close many of these sockets while data is still being sent. Without this the first
  // such write would end the program; now it just fails with an error.
  signal(SIGPIPE, SIG_IGN);
  // 600 slow sockets at once, on both ends: raise the descriptor limit to what is allowed (the service inherits it).
  rlimit files{};
  if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
    // Raises the soft limit up to the hard one, but to no more than 65536.
    files.rlim_cur = std::min<rlim_t>(files.rlim_max, 65536);
    setrlimit(RLIMIT_NOFILE, &files);
  }
  // Interrupted, it takes the service it started with it.
  for (const int stop : {SIGINT, SIGTERM}) {
    signal(stop, [](int) {
      // The test for a positive id matters: with no service running the value is -1, and kill with
      // -1 would signal every process this user may signal. Only calls permitted inside a signal
      // handler are made here.
      if (const pid_t pid = currentService; pid > 0) ::kill(pid, SIGKILL);
      _exit(130);
    });
  }

  // However an attack goes, the whole run ends in bounded time, taking the service with it.
  const auto budget = std::chrono::seconds(options.shortRun ? 200 : 1800);
  // Detached, since a run that ends in time does not wait for it. _Exit runs no destructors, so
  // the service has to be killed here by hand; status 3 tells this end from a fault.
  std::thread([budget] {
    std::this_thread::sleep_for(budget);
    std::fprintf(stderr, "service_attack: out of time (%lld s)\n", static_cast<long long>(budget.count()));
    if (const pid_t pid = currentService; pid > 0) ::kill(pid, SIGKILL);
    std::_Exit(3);
  }).detach();

  std::fprintf(stderr, "service_attack: seed %u, %s\n", options.seed, options.shortRun ? "short" : "full length");
  bool fault = false;
  for (const Scenario* scenario : chosen) {
    Result result;
    // Set before the scenario runs, because Target builds the tag of its service process from it.
    result.name = scenario->name;
    const auto t0 = Clock::now();
    scenario->run(result);
    // Covers the whole scenario, including the start of its service and the clean-up when its
    // Target goes out of scope.
    result.number("run_s", std::chrono::duration<double>(Clock::now() - t0).count());
    // A skipped scenario also has an entry in faults, its reason, and must not fail the run.
    if (!result.skipped && !result.faults.empty()) fault = true;
    std::printf("%s\n", result.line().c_str());
    // Sent out after every scenario, so the lines of finished ones are not lost if the watchdog
    // ends the program later.
    std::fflush(stdout);
  }
  return fault ? 1 : 0;
}
