// The service behind the shipped nginx front (deploy/nginx/quorvanta.conf):
// a real nginx on loopback with a self-signed certificate, proxying to a real
// quorvanta-service that takes its client address from X-Real-IP. The nginx
// configuration is the shipped file with only its ports, certificate, log
// paths, upstream address and the two client timeouts replaced line by line,
// so the file and this test cannot drift apart.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <arpa/inet.h>
#include <fcntl.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/files.h"
#include "support/service_fixture.h"
#include "support/unique_names.h"
#include "web/request_check.h"

#ifdef QV_NGINX_QT_CLIENT
#include <QCoreApplication>
#include <QSslCertificate>
#include <QSslConfiguration>

#include "web/net/http_client.h"
#include "web/net/service_login.h"
#include "web/service_urls.h"
#endif

extern char** environ;

namespace qv::service::testing {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// The multipart body the client sends around an uploaded game.
constexpr const char* UploadType = "multipart/form-data; boundary=---------------------------114782935826962";
std::string uploadBody(const std::string& fileBytes) {
  return "-----------------------------114782935826962\r\n"
         "Content-Disposition: form-data; name=\"userfile\"; filename=\"failas.qvnt\"\r\n"
         "Content-Type: text/plain\r\n\r\n" +
         fileBytes + "\r\n-----------------------------114782935826962--\r\n";
}

bool executable(const char* path) { return ::access(path, X_OK) == 0; }

std::optional<std::string> onPath(const std::string& program) {
  for (const char* dir : {"/usr/sbin", "/usr/bin", "/sbin", "/bin", "/usr/local/sbin", "/usr/local/bin"}) {
    const std::string path = std::string(dir) + "/" + program;
    if (executable(path.c_str())) return path;
  }
  return std::nullopt;
}

// A child process; its standard input is a pipe when `withInput`, its
// standard output goes to `outFile` when given, else is dropped.
class Child {
 public:
  Child(const std::vector<std::string>& args, bool withInput, const fs::path& outFile = {}) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    int fds[2] = {-1, -1};
    if (withInput && ::pipe(fds) == 0) {
      posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
      posix_spawn_file_actions_addclose(&actions, fds[0]);
      posix_spawn_file_actions_addclose(&actions, fds[1]);
    } else {
      posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    }
    const std::string out = outFile.empty() ? "/dev/null" : outFile.string();
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> copy = args;
    std::vector<char*> argv;
    for (auto& arg : copy) argv.push_back(arg.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    if (fds[0] >= 0) ::close(fds[0]);
    input_ = fds[1];
  }
  ~Child() {
    closeInput();
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  void write(const std::string& bytes) {
    if (input_ >= 0) (void)!::write(input_, bytes.data(), bytes.size());
  }
  void closeInput() {
    if (input_ >= 0) ::close(input_);
    input_ = -1;
  }
  // Its exit status once it ended within `limit`; nothing while it runs.
  std::optional<int> waitFor(std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    while (pid_ > 0) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      if (Clock::now() >= deadline) return std::nullopt;
      std::this_thread::sleep_for(20ms);
    }
    return std::nullopt;
  }
  void terminate() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  int input_ = -1;
};

int runToEnd(const std::vector<std::string>& args, const fs::path& outFile = {}) {
  Child child(args, false, outFile);
  if (!child.started()) return -1;
  return child.waitFor(60s).value_or(-1);
}

// A loopback port nobody listens on just now.
int freePort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  int port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    port = ntohs(address.sin_port);
  }
  ::close(fd);
  return port;
}

bool accepts(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return ok;
}

// The shipped file with each line whose trimmed text is a key replaced by
// its value (indentation kept); a key that matches no line is an error, so a
// change to the shipped file shows here.
std::string substituteLines(const std::string& text, const std::vector<std::pair<std::string, std::string>>& lines,
                            std::vector<std::string>& missing) {
  std::vector<bool> used(lines.size(), false);
  std::string out;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    const auto first = line.find_first_not_of(" \t");
    const auto last = line.find_last_not_of(" \t\r");
    const std::string trimmed = first == std::string::npos ? "" : line.substr(first, last - first + 1);
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (trimmed == lines[i].first) {
        line = line.substr(0, first) + lines[i].second;
        used[i] = true;
      }
    }
    out += line + "\n";
    start = end + 1;
  }
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (!used[i]) missing.push_back(lines[i].first);
  }
  return out;
}

struct Response {
  int status = 0;  // 0: no HTTP reply (refused, reset, TLS failure)
  std::string headers;
  std::string body;
};

// The service and nginx in front of it, started once per test program.
class Front {
 public:
  // Empty when both started; else why not.
  std::string start() {
    const auto nginx = onPath("nginx");
    const auto openssl = onPath("openssl");
    curl_ = onPath("curl").value_or("");
    if (!nginx || !openssl || curl_.empty()) return "skip";
    openssl_ = *openssl;
    dir_ = std::make_unique<test::TempDir>("qv-nginx");
    const fs::path& dir = dir_->path();
    if (dir.empty()) return "no temporary folder";

    if (runToEnd({openssl_, "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                  "-keyout", (dir / "key.pem").string(), "-out", (dir / "cert.pem").string(), "-days", "2", "-subj",
                  "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"}) != 0) {
      return "openssl could not make a certificate";
    }

    // A small program file, to see the download location pass it whole.
    program_ = std::string(3 * 1024 * 1024 + 17, '\0');
    for (std::size_t i = 0; i < program_.size(); ++i) program_[i] = static_cast<char>((i * 2654435761u) >> 13);
    test::spit(dir / "program.bin", program_);
    test::spit(dir / "service.conf",
               "[service]\nclient_address_header = X-Real-IP\nregistrations_per_address = 2\n"
               // Few workers: slow clients passed on would soon hold them all.
               "threads = 4\n"
               "[version]\nprogram_file = " +
                   (dir / "program.bin").string() + "\n");
    service_ = std::make_unique<test::ServiceProcess>(
        QV_SERVICE_EXE, (dir / "data").string(), std::vector<std::string>{"--config", (dir / "service.conf").string()});
    if (!service_->start()) return "the service did not start";
    serviceRoot_ = service_->url();
    const std::string servicePort = serviceRoot_.substr(serviceRoot_.rfind(':') + 1, std::string::npos);
    const std::string upstream = "127.0.0.1:" + servicePort.substr(0, servicePort.find('/'));

    for (int attempt = 0; attempt < 5; ++attempt) {
      tlsPort_ = freePort();
      plainPort_ = freePort();
      std::vector<std::string> missing;
      const std::string site =
          substituteLines(test::slurp(QV_NGINX_CONF),
                          {
                              {"server 127.0.0.1:8080;", "server " + upstream + ";"},
                              {"listen 443 ssl;", "listen 127.0.0.1:" + std::to_string(tlsPort_) + " ssl;"},
                              {"listen [::]:443 ssl;", "# IPv6 listener left out"},
                              {"listen 80;", "listen 127.0.0.1:" + std::to_string(plainPort_) + ";"},
                              {"listen [::]:80;", "# IPv6 listener left out"},
                              {"ssl_certificate /etc/letsencrypt/live/quorvanta.example.org/fullchain.pem;",
                               "ssl_certificate " + (dir / "cert.pem").string() + ";"},
                              {"ssl_certificate_key /etc/letsencrypt/live/quorvanta.example.org/privkey.pem;",
                               "ssl_certificate_key " + (dir / "key.pem").string() + ";"},
                              {"access_log /var/log/nginx/quorvanta.access.log quorvanta_noquery;",
                               "access_log " + accessLog().string() + " quorvanta_noquery;"},
                              {"error_log /var/log/nginx/quorvanta.error.log error;",
                               "error_log " + (dir / "site-error.log").string() + " error;"},
                              // Short enough for a test to wait for.
                              {"client_header_timeout 10s;", "client_header_timeout 3s;"},
                              {"client_body_timeout 10s;", "client_body_timeout 3s;"},
                          },
                          missing);
      for (const auto& line : missing) ADD_FAILURE() << "deploy/nginx/quorvanta.conf has no line \"" << line << "\"";
      if (!missing.empty()) return "the shipped nginx configuration changed";
      test::spit(dir / "quorvanta.conf", site);

      // What nginx.conf gives an installed site: the process settings and
      // temporary folders, here all inside the test's folder. As root the
      // workers would switch to "nobody", who cannot read this folder.
      std::string main = ::getuid() == 0 ? "user root;\n" : "";
      main += "worker_processes 1;\npid " + (dir / "nginx.pid").string() + ";\n" + "error_log " +
              (dir / "error.log").string() + " warn;\n" + "events { worker_connections 512; }\nhttp {\n";
      for (const char* temp : {"client_body", "proxy", "fastcgi", "uwsgi", "scgi"}) {
        main += std::string("  ") + temp + "_temp_path " + (dir / (std::string(temp) + "_temp")).string() + ";\n";
      }
      main += "  include " + (dir / "quorvanta.conf").string() + ";\n}\n";
      test::spit(dir / "nginx.conf", main);

      nginx_ = std::make_unique<Child>(
          std::vector<std::string>{*nginx, "-p", dir.string(), "-c", (dir / "nginx.conf").string(), "-e",
                                   (dir / "error.log").string(), "-g", "daemon off;"},
          false);
      for (int i = 0; i < 100; ++i) {
        if (nginx_->waitFor(50ms)) break;  // it stopped (a port was taken, or a bad line)
        if (accepts(tlsPort_) && accepts(plainPort_)) return {};
      }
      nginx_.reset();
    }
    return "nginx did not start:\n" + test::slurp(dir / "error.log");
  }

  // The service goes away behind nginx (a crash, a restart).
  void stopService() { service_.reset(); }
  void stop() {
    if (nginx_) nginx_->terminate();
    nginx_.reset();
    service_.reset();
    dir_.reset();
  }

  // curl through nginx (`https` or the plain port) or, with `direct`, to the
  // service itself; `extra` are further curl options.
  Response request(const std::string& pathAndQuery, const std::vector<std::string>& extra = {},
                   bool https = true) const {
    return curl(
        (https ? "https://127.0.0.1:" + std::to_string(tlsPort_) : "http://127.0.0.1:" + std::to_string(plainPort_)) +
            "/" + pathAndQuery,
        extra);
  }
  Response direct(const std::string& pathAndQuery, const std::vector<std::string>& extra = {}) const {
    return curl(serviceRoot_ + pathAndQuery, extra);
  }

  const fs::path& dir() const { return dir_->path(); }
  fs::path accessLog() const { return dir_->path() / "access.log"; }
  const std::string& program() const { return program_; }
  int tlsPort() const { return tlsPort_; }

  // A TLS connection of openssl s_client: what the test writes goes out as
  // it is, what arrives goes to `received`.
  std::unique_ptr<Child> tlsConnection(const fs::path& received = {}) const {
    return std::make_unique<Child>(
        std::vector<std::string>{openssl_, "s_client", "-quiet", "-connect", "127.0.0.1:" + std::to_string(tlsPort_),
                                 "-CAfile", (dir() / "cert.pem").string()},
        true, received);
  }

 private:
  Response curl(const std::string& url, const std::vector<std::string>& extra) const {
    static int counter = 0;
    const std::string stem = (dir() / ("curl" + std::to_string(++counter))).string();
    std::vector<std::string> args = {curl_,        "-sS",
                                     "--noproxy",  "*",
                                     "--cacert",   (dir() / "cert.pem").string(),
                                     "--max-time", "30",
                                     "-o",         stem + ".body",
                                     "-D",         stem + ".head",
                                     "-w",         "%{http_code}"};
    args.insert(args.end(), extra.begin(), extra.end());
    args.push_back(url);
    runToEnd(args, stem + ".code");
    Response response;
    response.status = std::atoi(test::slurp(stem + ".code").c_str());
    response.headers = test::slurp(stem + ".head");
    response.body = test::slurp(stem + ".body");
    return response;
  }

  std::string curl_;
  std::string openssl_;
  std::unique_ptr<test::TempDir> dir_;
  std::unique_ptr<test::ServiceProcess> service_;
  std::unique_ptr<Child> nginx_;
  std::string serviceRoot_;
  std::string program_;
  int tlsPort_ = 0;
  int plainPort_ = 0;
};

class NginxFront : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    front_ = new Front;
    startError_ = front_->start();
  }
  static void TearDownTestSuite() {
    front_->stop();
    delete front_;
    front_ = nullptr;
  }
  void SetUp() override {
    if (startError_ == "skip") GTEST_SKIP() << "nginx, openssl or curl is not installed";
    ASSERT_EQ(startError_, "");
  }

  static std::string registration(const std::string& name, const std::string& password,
                                  const std::string& base = "php-pool/") {
    return base + "php/pool.php?a=n&l=" + name + "&p=" + password +
           "&crc=" + web::requestCheckText(web::requestCheck(name, password));
  }

  static Front* front_;
  static std::string startError_;
};

Front* NginxFront::front_ = nullptr;
std::string NginxFront::startError_;

TEST_F(NginxFront, HttpsReachesTheService) {
  const Response settings = front_->request("php-pool/php/nustatymai1.php");
  EXPECT_EQ(settings.status, 200);
  EXPECT_EQ(settings.body, front_->direct("php-pool/php/nustatymai1.php").body);
  EXPECT_NE(settings.body.find("*Welcome to Quorvanta!"), std::string::npos) << settings.body;

  const std::string player = "Tls" + test::uniqueLetters(5);
  const std::string password = "Secret" + test::uniqueLetters(6);
  EXPECT_EQ(front_->request(registration(player, password)).body, "PR0");
  EXPECT_EQ(front_->request("php-pool/php/pool.php?a=c&l=" + player + "&p=" + password).body, "PR0");
  EXPECT_EQ(front_->request("php-pool/php/pool.php?a=c&l=" + player + "&p=" + password + "x").body,
            "klaida:slaptazodis");
  EXPECT_EQ(front_->request("php-pool/php/pool.php?a=r&l=" + player).status, 200);

  // The program download goes through whole.
  const Response program = front_->request("bendras/Quorvanta.exe");
  EXPECT_EQ(program.status, 200);
  EXPECT_TRUE(program.body == front_->program()) << program.body.size() << " bytes";

  // The access log names the requests but never their query strings.
  const std::string log = test::slurp(front_->accessLog());
  EXPECT_NE(log.find("\"GET /php-pool/php/pool.php\" 200"), std::string::npos) << log;
  EXPECT_EQ(log.find(password), std::string::npos) << log;
}

#ifdef QV_NGINX_QT_CLIENT
// The desktop client's and the bot's own HTTP client, given the https root
// as a user gives it in QUORVANTA_SERVICE_URL: registration and login go
// through, and only with a certificate it trusts.
TEST_F(NginxFront, TheClientsOwnHttpClientWorksOverHttps) {
  static int argc = 1;
  static char program[] = "service_nginx_test";
  static char* argv[] = {program, nullptr};
  if (QCoreApplication::instance() == nullptr) new QCoreApplication(argc, argv);

  const web::ServiceUrls urls = web::buildServiceUrls("https://127.0.0.1:" + std::to_string(front_->tlsPort()) + "/");
  const std::string player = "Qt" + test::uniqueLetters(6);
  {
    // Not yet trusted: the self-signed certificate is refused.
    web::HttpClient untrusting;
    const auto untrusted = untrusting.get(urls.serverSettings(1));
    EXPECT_FALSE(untrusted.succeeded);
    EXPECT_EQ(untrusted.status, 0);
  }

  QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
  tls.addCaCertificates(QSslCertificate::fromPath(QString::fromStdString((front_->dir() / "cert.pem").string())));
  QSslConfiguration::setDefaultConfiguration(tls);
  // A new client: a manager once refused keeps refusing that host.
  web::HttpClient http;
  EXPECT_EQ(web::registerPlayer(http, urls, player, "pw1234"), std::nullopt);
  const web::LoginResult login = web::loginPlayer(http, urls, player, "pw1234");
  EXPECT_TRUE(login.ok) << login.error;
  EXPECT_TRUE(login.settingsRead);
  EXPECT_EQ(login.rating, 1500);
  EXPECT_FALSE(web::loginPlayer(http, urls, player, "pw12345").ok);
}
#endif

TEST_F(NginxFront, TheAddressNginxSawCountsNotAForgedOne) {
  // Reaching the service directly, the forged header would count (which is
  // why the service listens on loopback only): three addresses, three players.
  for (int i = 1; i <= 3; ++i) {
    const std::string player = "Direct" + test::uniqueLetters(5);
    EXPECT_EQ(
        front_->direct(registration(player, "pw1234", "php-snooker/"), {"-H", "X-Real-IP: 10.9.8." + std::to_string(i)})
            .body,
        "PR0");
  }
  // (Snooker: the other tests register their players from 127.0.0.1 in pool.)
  // Through nginx every forged X-Real-IP and X-Forwarded-For is overwritten:
  // all three come from 127.0.0.1, which may hold two players.
  const std::string expected[] = {"PR0", "PR0", "hostas"};
  for (int i = 0; i < 3; ++i) {
    const std::string player = "Forged" + test::uniqueLetters(5);
    const std::string forged = "10.7.6." + std::to_string(i + 1);
    const Response reply = front_->request(registration(player, "pw1234", "php-snooker/"),
                                           {"-H", "X-Real-IP: " + forged, "-H", "X-Forwarded-For: " + forged});
    EXPECT_EQ(reply.body, expected[i]) << "registration " << i + 1 << " claiming " << forged;
  }
}

TEST_F(NginxFront, OversizedRequestsAreRefusedByNginx) {
  // A body announced over the limit is refused at once, before it is sent:
  // passed on, nginx would wait for the body it buffers (and cut the client
  // after its body timeout).
  const fs::path received = front_->dir() / "too-large";
  const auto client = front_->tlsConnection(received);
  client->write("POST /php-pool/upload.php?zaide=Aaa-Bbb HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: " +
                std::string(UploadType) + "\r\nContent-Length: 204800\r\n\r\n");
  // The reply comes while the client still owes the body (nginx then
  // lingers a few seconds for it before closing, as it should).
  std::string refusal;
  for (const auto deadline = Clock::now() + 3s; Clock::now() < deadline; std::this_thread::sleep_for(20ms)) {
    refusal = test::slurp(received);
    if (refusal.find("klaida:dydis") != std::string::npos) break;
  }
  EXPECT_EQ(refusal.rfind("HTTP/1.1 413 ", 0), 0u) << refusal;
  EXPECT_EQ(refusal.substr(refusal.size() - std::min<std::size_t>(refusal.size(), 16)), "\r\n\r\nklaida:dydis")
      << refusal;

  // A largest real upload (an 80,000-byte game) passes nginx and is stored.
  // The two players register with the service directly (under an address of
  // their own: the per-address limit of 127.0.0.1 is the other tests').
  const std::string winner = "Win" + test::uniqueLetters(5);
  const std::string loser = "Lose" + test::uniqueLetters(5);
  for (const auto& player : {winner, loser}) {
    ASSERT_EQ(front_->direct(registration(player, "pw1234"), {"-H", "X-Real-IP: 10.5.5.5"}).body, "PR0");
  }
  const std::string pair = winner + "-" + loser;
  const fs::path game = front_->dir() / "game-body";
  test::spit(game, uploadBody(std::string(80000, 'g')));
  const Response upload = front_->request(
      "php-pool/upload.php?zaide=" + pair + "&user=" + winner +
          "&p=pw1234&crc=" + web::requestCheckText(web::requestCheck(winner, "pw1234", pair)),
      {"-H", "Expect:", "-H", std::string("Content-Type: ") + UploadType, "--data-binary", "@" + game.string()});
  EXPECT_EQ(upload.status, 200);
  EXPECT_EQ(upload.body, "PR0");

  const Response longHeader =
      front_->request("php-pool/php/nustatymai1.php", {"-H", "X-Filler: " + std::string(9000, 'h')});
  EXPECT_EQ(longHeader.status, 400);
  const Response longLine = front_->request("php-pool/php/pool.php?a=r&l=" + std::string(9000, 'l'));
  EXPECT_EQ(longLine.status, 414);
  // Both are nginx's own refusals, not passed on.
  EXPECT_NE(longHeader.body.find("<center>nginx"), std::string::npos) << longHeader.body;
  EXPECT_NE(longLine.body.find("<center>nginx"), std::string::npos) << longLine.body;

  // Methods other than GET and POST never reach a script.
  for (const char* method : {"HEAD", "PUT", "DELETE", "OPTIONS"}) {
    // curl -X HEAD would wait for the body a HEAD reply never has: -I asks properly.
    const std::vector<std::string> how =
        std::string(method) == "HEAD" ? std::vector<std::string>{"-I"} : std::vector<std::string>{"-X", method};
    const Response reply = front_->request("php-pool/php/pool.php?a=r&l=Someone", how);
    EXPECT_EQ(reply.status, 405) << method;
    if (std::string(method) != "HEAD") {
      EXPECT_EQ(reply.body, "klaida:uzklausa") << method;
    }
  }
}

TEST_F(NginxFront, SlowClientsAreCutWhileOthersAreServed) {
  struct Case {
    const char* what;
    std::string sent;  // never the whole request
  };
  const Case cases[] = {
      {"a header that never ends", "GET /php-pool/php/nustatymai1.php HTTP/1.1\r\nHost: 127.0.0.1\r\nX-A: 1\r\n"},
      {"a body that stops",
       "POST /php-pool/upload.php?zaide=Aaa-Bbb HTTP/1.1\r\nHost: 127.0.0.1\r\n"
       "Content-Type: text/plain\r\nContent-Length: 5000\r\n\r\nfirst bytes"},
  };
  for (const auto& c : cases) {
    // More slow clients than the service has workers.
    std::vector<std::unique_ptr<Child>> slow;
    for (int i = 0; i < 8; ++i) {
      slow.push_back(front_->tlsConnection());
      ASSERT_TRUE(slow.back()->started());
    }
    const auto began = Clock::now();
    for (auto& client : slow) client->write(c.sent);
    std::this_thread::sleep_for(300ms);  // their handshakes and requests are in
    // Meanwhile a normal request gets its answer at once.
    const auto asked = Clock::now();
    const Response normal = front_->request("php-pool/php/nustatymai1.php");
    EXPECT_EQ(normal.status, 200) << c.what;
    EXPECT_LT(Clock::now() - asked, 1500ms) << c.what;
    // nginx ends each slow one after its 3 s timeout while it still holds the
    // connection open (its input stays open until the test ends it).
    for (auto& client : slow) {
      EXPECT_TRUE(client->waitFor(10s).has_value()) << c.what << ": still connected after 10 s";
    }
    EXPECT_GE(Clock::now() - began, 2500ms) << c.what << ": cut before the timeout";
  }
}

TEST_F(NginxFront, PlainHttpRedirectsToHttps) {
  const Response reply = front_->request("php-pool/php/pool.php?a=r&l=Someone", {}, false);
  EXPECT_EQ(reply.status, 301);
  EXPECT_NE(reply.headers.find("Location: https://127.0.0.1/php-pool/php/pool.php?a=r&l=Someone\r\n"),
            std::string::npos)
      << reply.headers;
  EXPECT_EQ(test::slurp(front_->accessLog()).find("a=r&l=Someone"), std::string::npos);
}

// A service that cannot be reached is a failure, not "busy": the clients send
// a busy request again, and a 502 or 504 may come after the service took it.
TEST_F(NginxFront, AServiceThatIsGoneIsAFailureNotBusy) {
  front_->stopService();
  const Response gone = front_->request("php-pool/php/pool.php?a=r&l=Nobody");
  EXPECT_EQ(gone.status, 502);
  EXPECT_EQ(gone.body, "klaida:vidine");
}

}  // namespace
}  // namespace qv::service::testing
