// The HTTP layer of the real quorvanta-service under hostile clients: slow
// clients, header and body floods, methods outside the path table, keep-alive
// and connection limits, a full request queue, the access log and the
// address taken from a proxy's header. Raw sockets, so every byte is ours.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/player_record.h"
#include "support/unique_names.h"
#include "web/percent_codec.h"
#include "web/request_check.h"

// Passed to posix_spawn so that the service inherits the test's own environment.
extern char** environ;

namespace qv::service::testing {
namespace {

using SteadyClock = std::chrono::steady_clock;

// Counts in fractions of a second on the steady clock, so a change of the system time can't
// stretch or shorten a timeout.
double secondsSince(SteadyClock::time_point start) {
  return std::chrono::duration<double>(SteadyClock::now() - start).count();
}

// A service of the test's own, with its config and its standard error in a file.
class Service {
 public:
  // Starts the child and returns only when its port is known or the wait has run out. A failure
  // shows as port() still being 0, which is why the tests assert on the port before they do
  // anything else.
  explicit Service(const std::string& config) {
    dir_ = std::filesystem::temp_directory_path() / ("qv-http-limits-" + test::uniqueLetters(8));
    std::filesystem::create_directories(dir_);
    // The unnamed stream is destroyed at the end of this statement, so the file is written and
    // closed before the child starts. The config text must bring its own line ends.
    std::ofstream(dir_ / "service.conf") << "[service]\n" << config;
    const std::string log = (dir_ / "service.log").string();
    const std::string ready = (dir_ / "url").string();
    std::vector<std::string> args = {QV_SERVICE_EXE, "--host",   "127.0.0.1", "--port", "0", "--data",
                                     (dir_ / "data").string(), "--config", (dir_ / "service.conf").string(),
                                     "--ready-file", ready};
    // These pointers reach into the strings of args, so args must be complete before the loop and
    // must not change or go away until the spawn call returns.
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    // posix_spawn finds the end of the argument list by this null pointer.
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Descriptor 2 is opened in the child only; the test's own standard error stays where it was.
    posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // A failed spawn sets the pid to -1, which skips the wait below and keeps stop() from
    // signalling anything.
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    // Waits for the ready file for up to 200 rounds of 50 ms, about 10 seconds. A file that is
    // missing or still empty just means another round.
    for (int i = 0; i < 200 && pid_ > 0 && port_ == 0; ++i) {
      std::ifstream in(ready);
      std::string url;
      if (std::getline(in, url) && !url.empty()) {
        port_ = std::stoi(url.substr(url.rfind(':') + 1));
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  ~Service() {
    // The child has to be gone before its directory is removed, or it could still be writing
    // there.
    stop();
    std::filesystem::remove_all(dir_);
  }
  int port() const { return port_; }
  // SIGTERM; the exit status (-1 when it did not end by itself).
  int stop() {
    // Makes a second call harmless: a test may stop the service itself, and the destructor's call
    // then finds no child and does nothing.
    if (pid_ <= 0) return -1;
    ::kill(pid_, SIGTERM);
    int status = 0;
    // Blocks without a time limit until the child has ended, and reaps it. After that the pid may
    // be reused by the system, so it is forgotten at once.
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // Reads the whole file afresh on each call. It works after stop() too, since the directory lives
  // as long as this object; only then is the log sure to be complete.
  std::string log() const {
    std::ifstream in(dir_ / "service.log");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

 private:
  std::filesystem::path dir_;
  pid_t pid_ = -1;
  int port_ = 0;
};

// A raw TCP connection, optionally from another loopback address.
class Socket {
 public:
  // Connects at once. With `from`, the socket is bound to that address first, and the zeroed port
  // lets the kernel choose a free one; binding must come before connect, which would otherwise
  // pick the source address itself.
  explicit Socket(int port, const char* from = nullptr) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (from != nullptr) {
      sockaddr_in local{};
      local.sin_family = AF_INET;
      inet_pton(AF_INET, from, &local.sin_addr);
      ::bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local);
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
    // Success means that the kernel finished the handshake, not that the service has accepted or
    // will serve the connection.
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  // The descriptor has one owner: copying is deleted, so it is closed exactly once.
  ~Socket() { ::close(fd_); }
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;

  bool connected() const { return connected_; }
  // Repeats until all bytes are handed over, because one call may take only part of them. False
  // means the connection no longer takes data.
  bool send(std::string_view bytes) {
    while (!bytes.empty()) {
      // Without MSG_NOSIGNAL, writing to a connection the service has closed would raise SIGPIPE
      // and end the whole test program.
      const ssize_t sent = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (sent <= 0) return false;
      bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
  }
  // True once the service closed (or reset) the connection; waits up to `seconds`.
  bool closedWithin(double seconds) {
    const auto start = SteadyClock::now();
    char buffer[4096];
    while (secondsSince(start) < seconds) {
      pollfd p{fd_, POLLIN, 0};
      // Waits in slices of 50 ms, and the time is checked only between them. A call with 0.001
      // seconds can therefore still take about 50 ms on a quiet connection.
      if (::poll(&p, 1, 50) <= 0) continue;
      const ssize_t got = ::recv(fd_, buffer, sizeof buffer, 0);
      // Zero is an orderly close and a negative result covers a reset; both count as closed.
      if (got <= 0) return true;
      // Bytes that arrive while waiting for the close are kept, so a later response() still finds
      // them.
      received_.append(buffer, static_cast<std::size_t>(got));
    }
    return false;
  }
  // One response: status line, headers, and a Content-Length body.
  std::string response(double seconds = 10) {
    const auto start = SteadyClock::now();
    char buffer[4096];
    for (;;) {
      // Looks at what is already buffered before reading, since an earlier read may have brought
      // in this response as well.
      const std::size_t end = received_.find("\r\n\r\n");
      if (end != std::string::npos) {
        // Without a Content-Length header the body counts as empty and the response ends with its
        // headers.
        std::size_t length = 0;
        const std::size_t at = lowered(received_.substr(0, end)).find("content-length:");
        // The name with its colon is 15 characters long. Lowering keeps every position, so the
        // offset found in the lowered copy also fits the original text; stoul skips the space
        // before the number.
        if (at != std::string::npos) length = std::stoul(received_.substr(at + 15));
        // With the blank line found at 100 and a length of 5, the response is complete at 100 + 4
        // + 5 = 109 bytes.
        if (received_.size() >= end + 4 + length) {
          std::string one = received_.substr(0, end + 4 + length);
          // Removes just this response; bytes behind it belong to the next one on a kept-alive
          // connection.
          received_.erase(0, one.size());
          return one;
        }
      }
      // A timeout gives an empty string, which statusOf() turns into 0. Partial data stays in the
      // buffer.
      if (secondsSince(start) > seconds) return {};
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      const ssize_t got = ::recv(fd_, buffer, sizeof buffer, 0);
      // When the connection ends early, whatever arrived is handed out, even if incomplete, and
      // the buffer is left empty.
      if (got <= 0) return std::exchange(received_, {});
      received_.append(buffer, static_cast<std::size_t>(got));
    }
  }
  static std::string lowered(std::string text) {
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // a plain char can hold.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
  }

 private:
  int fd_ = -1;
  bool connected_ = false;
  // Shared by closedWithin() and response(): bytes received but not yet returned as part of a
  // response.
  std::string received_;
};

// The prefix takes 9 characters, so the three digits stand at 9 to 11. Anything else, an empty
// timeout result included, gives 0, which no expected status equals.
int statusOf(const std::string& response) {
  return response.size() > 12 && response.rfind("HTTP/1.1 ", 0) == 0 ? std::stoi(response.substr(9, 3)) : 0;
}
std::string bodyOf(const std::string& response) {
  const std::size_t end = response.find("\r\n\r\n");
  return end == std::string::npos ? std::string() : response.substr(end + 4);
}
// Searches with the line ends on both sides, so only a whole header line matches, in whatever case
// it was sent.
bool closes(const std::string& response) {
  return Socket::lowered(response).find("\r\nconnection: close\r\n") != std::string::npos;
}

// Each extra header must end in its own CRLF; the last CRLF added here is the blank line that ends
// the request.
std::string get(const std::string& target, const std::string& headers = {}) {
  return "GET " + target + " HTTP/1.1\r\nHost: t\r\n" + headers + "\r\n";
}

// One request on a connection of its own.
std::string exchange(int port, const std::string& request, const char* from = nullptr) {
  Socket socket(port, from);
  socket.send(request);
  return socket.response();
}

// The name and password go into the target unencoded, so they must be plain letters and digits.
// The check value is computed from the same two texts.
std::string registration(const std::string& name, const std::string& password, const std::string& headers = {}) {
  return get("/php-pool/php/pool.php?a=n&l=" + name + "&p=" + password +
                 "&crc=" + web::requestCheckText(web::requestCheck(name, password)),
             headers);
}

TEST(HttpLimits, SlowClientsAreCutAtTheRequestDeadlineAndOthersAreServed) {
  Service service("request_deadline_seconds = 2\nkeep_alive_idle_seconds = 5\nmax_connections_per_address = 0\n");
  ASSERT_GT(service.port(), 0);
  // Many trickling clients: one header line (or one body byte) every 0.5 s,
  // never idle long enough for the idle timeout.
  std::vector<std::unique_ptr<Socket>> slow;
  // Even clients never finish their headers, odd ones never finish a 50000-byte body, so the
  // deadline is tried in both phases of a request.
  for (int i = 0; i < 60; ++i) {
    slow.push_back(std::make_unique<Socket>(service.port()));
    slow.back()->send(i % 2 == 0 ? "GET / HTTP/1.1\r\n"
                                 : "POST /php-pool/upload.php?zaide=a-b HTTP/1.1\r\nHost: t\r\n"
                                   "Content-Type: text/plain\r\nContent-Length: 50000\r\n\r\n");
  }
  const auto start = SteadyClock::now();
  std::size_t cut = 0;
  std::vector<bool> open(slow.size(), true);
  while (secondsSince(start) < 4.5 && cut < slow.size()) {
    for (std::size_t i = 0; i < slow.size(); ++i) {
      if (!open[i]) continue;
      // A cut may show first as a failed send or as a close seen while reading, so either one
      // counts.
      if (!slow[i]->send(i % 2 == 0 ? "X-Slow: 1\r\n" : "x") || slow[i]->closedWithin(0.001)) {
        open[i] = false;
        ++cut;
        // The bound is below the 2-second deadline because the clock started after the connections
        // were opened, so an early client may be cut slightly before 2 seconds on it.
        EXPECT_GT(secondsSince(start), 1.5) << "cut before its deadline";
      }
    }
    // Meanwhile a normal request is answered at once.
    const auto asked = SteadyClock::now();
    EXPECT_EQ(statusOf(exchange(service.port(), get("/html/pagalba.htm"))), 200);
    EXPECT_LT(secondsSince(asked), 1.0);
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
  }
  EXPECT_EQ(cut, slow.size()) << "slow clients outlived the request deadline";
  // The deadline is per request, not per connection: a kept-alive
  // connection whose requests each come at once lives on.
  Socket steady(service.port());
  // Four rounds with 0.8-second pauses last about 3.2 seconds, past the 2-second deadline, while
  // each pause stays below the 5-second idle time.
  for (int i = 0; i < 4; ++i) {
    steady.send(get("/php-pool/php/nustatymai0.php"));
    EXPECT_EQ(statusOf(steady.response()), 200) << i;
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
  }
  slow.clear();
  EXPECT_EQ(service.stop(), 0);
  // The watchdog shut connections down while they were open, never after.
  EXPECT_EQ(service.log().find("closed before its close notification"), std::string::npos) << service.log();
}

TEST(HttpLimits, OversizedRequestLinesAndHeadersAreRefusedAndClosedAtOnce) {
  Service service("max_header_bytes = 4096\nmax_header_lines = 20\n");
  ASSERT_GT(service.port(), 0);
  std::string manyLines, longLine = "X-Long: " + std::string(5000, 'h') + "\r\n";
  // These 21 lines come to only 179 bytes, far below 4096, so they break the line limit alone; the
  // 5000-character header breaks the byte limit with few lines.
  for (int i = 0; i < 21; ++i) manyLines += "X-" + std::to_string(i) + ": v\r\n";
  struct Case {
    const char* what;
    std::string request;
    int status;
  };
  const Case cases[] = {
      {"request line", get("/" + std::string(9000, 'a')), 414},
      {"header lines", get("/", manyLines), 431},
      {"header bytes", get("/", longLine), 431},
  };
  for (const auto& c : cases) {
    Socket socket(service.port());
    socket.send(c.request);
    const auto asked = SteadyClock::now();
    const std::string response = socket.response();
    EXPECT_EQ(statusOf(response), c.status) << c.what;
    EXPECT_TRUE(closes(response)) << c.what;
    EXPECT_TRUE(socket.closedWithin(1.0)) << c.what << ": the connection lingered";
    EXPECT_LT(secondsSince(asked), 1.0) << c.what;
  }
  // A flood of header bytes is refused long before it ends; the service lives on.
  Socket flood(service.port());
  flood.send("GET / HTTP/1.1\r\nHost: t\r\n");
  // Counts what the kernel took, which can run well past what the service read. That is why the
  // bound is 64 MiB and not near the 4096-byte limit.
  std::size_t sent = 0;
  const std::string chunk = "X-Flood: " + std::string(1000, 'f') + "\r\n";
  while (sent < 64 * 1024 * 1024 && flood.send(chunk)) sent += chunk.size();
  EXPECT_LT(sent, 64u * 1024 * 1024) << "the service kept reading headers";
  EXPECT_EQ(statusOf(exchange(service.port(), get("/html/pagalba.htm"))), 200);
}

TEST(HttpLimits, MethodsOutsideThePathTableGet405AtOnceAndHeadWritesNothing) {
  Service service("");
  ASSERT_GT(service.port(), 0);
  const std::string name = "Head" + test::uniqueLetters(5);
  ASSERT_EQ(bodyOf(exchange(service.port(), registration(name, "pw1234"))), "PR0");
  const std::string read = get("/php-pool/php/pool.php?a=r&l=" + name);
  // The record as it stands before the refused writes, for comparison at the end.
  const std::string before = bodyOf(exchange(service.port(), read));

  auto fields = *splitRecord(playerRecordTemplate());
  fields[0] = "1777";
  const std::string record = joinRecord(fields);
  // Password, record and check value are all filled in, so that the method is what is wrong with
  // the request.
  const std::string write = "/php-pool/php/pool.php?a=w&l=" + name + "&p=pw1234&i=" + web::percentEncode(record) +
                            "&crc=" + web::requestCheckText(web::requestCheck(name, "pw1234", record));
  // BREW is no known method, and "get" is there because method names are case-sensitive.
  for (const char* method : {"HEAD", "PUT", "DELETE", "OPTIONS", "PATCH", "TRACE", "BREW", "get"}) {
    const std::string response =
        exchange(service.port(), std::string(method) + " " + write + " HTTP/1.1\r\nHost: t\r\n\r\n");
    EXPECT_EQ(statusOf(response), 405) << method;
    EXPECT_NE(response.find("\r\nAllow: GET, POST\r\n"), std::string::npos) << method;
    // A HEAD response carries no body even if it announces a length; response() then returns the
    // headers once the connection closes.
    if (std::string_view(method) != "HEAD") {
      EXPECT_EQ(bodyOf(response), "klaida:uzklausa") << method;
    }
  }
  EXPECT_EQ(bodyOf(exchange(service.port(), read)), before) << "a refused method changed the record";

  // A body announced with a refused method is never waited for.
  Socket put(service.port());
  put.send("PUT /x HTTP/1.1\r\nHost: t\r\nContent-Length: 50000\r\n\r\n");
  const auto asked = SteadyClock::now();
  const std::string response = put.response();
  EXPECT_EQ(statusOf(response), 405);
  EXPECT_TRUE(closes(response));
  EXPECT_TRUE(put.closedWithin(1.0));
  EXPECT_LT(secondsSince(asked), 1.0);
}

TEST(HttpLimits, BodiesOverTheLimitGet413) {
  Service service("");
  ASSERT_GT(service.port(), 0);
  // Refused from the announced length, before any of it is sent.
  Socket announced(service.port());
  announced.send("POST /php-pool/upload.php?zaide=a-b HTTP/1.1\r\nHost: t\r\nContent-Length: 200000\r\n\r\n");
  const std::string response = announced.response(2);
  EXPECT_EQ(statusOf(response), 413);
  EXPECT_EQ(bodyOf(response), "klaida:dydis");
  EXPECT_TRUE(announced.closedWithin(1.0));
  // A chunked body, refused when its count passes the limit.
  Socket chunked(service.port());
  chunked.send("POST /php-pool/upload.php?zaide=a-b HTTP/1.1\r\nHost: t\r\nTransfer-Encoding: chunked\r\n\r\n");
  // Chunk sizes are hexadecimal: 1000 is 4096 bytes, so the thirty chunks make 122880. The service
  // may refuse before all are out, so failed sends are ignored here.
  for (int i = 0; i < 30; ++i) chunked.send("1000\r\n" + std::string(4096, 'z') + "\r\n");
  chunked.send("0\r\n\r\n");
  EXPECT_EQ(statusOf(chunked.response()), 413);
}

TEST(HttpLimits, TheLastResponseOfAKeptAliveConnectionSaysClose) {
  Service service("keep_alive_max_requests = 3\n");
  ASSERT_GT(service.port(), 0);
  Socket socket(service.port());
  for (int i = 1; i <= 3; ++i) {
    socket.send(get("/php-pool/php/nustatymai1.php"));
    const std::string response = socket.response();
    EXPECT_EQ(statusOf(response), 200) << i;
    EXPECT_EQ(closes(response), i == 3) << i;
  }
  EXPECT_TRUE(socket.closedWithin(1.0));
}

TEST(HttpLimits, ConnectionsPerAddressAreLimited) {
  Service service("max_connections_per_address = 3\n");
  ASSERT_GT(service.port(), 0);
  std::vector<std::unique_ptr<Socket>> held;
  // Each held connection leaves its request unfinished, so it stays open and goes on counting
  // while the fourth one tries.
  for (int i = 0; i < 3; ++i) {
    held.push_back(std::make_unique<Socket>(service.port(), "127.0.2.1"));
    held.back()->send("GET / HTTP/1.1\r\n");
  }
  Socket fourth(service.port(), "127.0.2.1");
  fourth.send(get("/html/pagalba.htm"));
  // Status 0 covers both a closed connection and two seconds of silence.
  EXPECT_EQ(statusOf(fourth.response(2)), 0) << "a fourth connection from one address was served";
  // Another address is not affected.
  EXPECT_EQ(statusOf(exchange(service.port(), get("/html/pagalba.htm"), "127.0.2.2")), 200);
}

TEST(HttpLimits, AFullRequestQueueAnswers503AtOnceAndStopIsClean) {
  Service service("threads = 1\nrequest_queue = 1\nmax_concurrent_hashes = 1\n");
  ASSERT_GT(service.port(), 0);
  const std::string name = "Queue" + test::uniqueLetters(5);
  ASSERT_EQ(bodyOf(exchange(service.port(), registration(name, "pw1234"))), "PR0");
  // Each login hashes the password on the one worker: one runs, one waits,
  // the rest are refused without waiting.
  std::vector<std::unique_ptr<Socket>> logins;
  for (int i = 0; i < 8; ++i) {
    logins.push_back(std::make_unique<Socket>(service.port()));
    logins.back()->send(get("/php-pool/php/pool.php?a=c&l=" + name + "&p=pw1234"));
  }
  // How many are served depends on timing, so only a minimum of each is asked for. The sum of 8
  // shows that every login got one of the two answers and none was dropped.
  int ok = 0, busy = 0;
  for (auto& login : logins) {
    const std::string response = login->response();
    if (statusOf(response) == 200 && bodyOf(response) == "PR0") ++ok;
    if (statusOf(response) == 503 && bodyOf(response) == "klaida:perkrauta") ++busy;
  }
  EXPECT_GE(ok, 1);
  EXPECT_GE(busy, 1);
  EXPECT_EQ(ok + busy, 8);
  // Stopped with a request on the worker: it finishes, then the service ends cleanly.
  Socket last(service.port());
  last.send(get("/php-pool/php/pool.php?a=c&l=" + name + "&p=pw1234"));
  // Gives the request time to reach the worker before the signal is sent.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(service.stop(), 0);
}

TEST(HttpLimits, TheAccessLogCannotBeForgedAndNeverHoldsTheQuery) {
  Service service("access_log = true\n");
  ASSERT_GT(service.port(), 0);
  // %0a is an encoded newline: written out decoded, it would start a new line that looks like a
  // request from 1.2.3.4.
  exchange(service.port(), get("/php-pool/x%0a1.2.3.4%20GET%20/forged%20200?a=c&l=Jonas&p=secretpw"));
  // Raw control bytes, a quote and a backslash in the path; the next request puts a control byte
  // into the method.
  exchange(service.port(), get("/php-pool/y\x01\x7f\"\\?p=secretpw"));
  exchange(service.port(), "BR\x01W / HTTP/1.1\r\nHost: t\r\n\r\n");
  // Stopped first, so that the log is complete when it is read.
  service.stop();
  const std::string log = service.log();
  EXPECT_EQ(log.find("secretpw"), std::string::npos) << log;
  // The path is expected just as it was sent, still encoded, and without its query.
  EXPECT_NE(log.find("\n127.0.0.1 GET /php-pool/x%0a1.2.3.4%20GET%20/forged%20200 404\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("\n1.2.3.4"), std::string::npos) << log;
  // Every line is the service's own: its notices or "ADDRESS METHOD PATH STATUS".
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("quorvanta-service:", 0) == 0 || line.rfind("127.0.0.1 ", 0) == 0) continue;
    ADD_FAILURE() << "a line nobody wrote: " << line;
  }
}

TEST(HttpLimits, BehindAProxyTheRightmostForwardedAddressCounts) {
  Service service("client_address_header = X-Forwarded-For\nregistrations_per_address = 1\n");
  ASSERT_GT(service.port(), 0);
  const std::string suffix = test::uniqueLetters(5);
  // The proxy appends the address it saw; whatever the client wrote before it is ignored.
  EXPECT_EQ(bodyOf(exchange(service.port(), registration("Fwa" + suffix, "pw1234",
                                                         "X-Forwarded-For: 6.6.6.6, 10.9.0.1\r\n"))),
            "PR0");
  EXPECT_EQ(bodyOf(exchange(service.port(), registration("Fwb" + suffix, "pw1234",
                                                         "X-Forwarded-For: 7.7.7.7, 10.9.0.1\r\n"))),
            "hostas");
  EXPECT_EQ(bodyOf(exchange(service.port(), registration("Fwc" + suffix, "pw1234",
                                                         "X-Forwarded-For: 10.9.0.1\r\n"
                                                         "X-Forwarded-For: 6.6.6.6, 10.9.0.2\r\n"))),
            "PR0");
}

}  // namespace
}  // namespace qv::service::testing
