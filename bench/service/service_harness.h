// What the service benchmarks share: a quorvanta-service process of their own
// (free loopback port, fresh data folder, stopped and removed at the end) and a
// small blocking HTTP/1.1 client over loopback that can choose its source
// address (Linux accepts any 127.x.y.z), so that per-address limits can be
// aimed at one "client" and not another.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

extern char** environ;

namespace qv::bench {

using Clock = std::chrono::steady_clock;

// A service process with its own data folder. The folder is removed by stop()
// unless keep is set; restart() starts it again on the same data.
class ServiceProcess {
 public:
  ServiceProcess() = default;
  ServiceProcess(const ServiceProcess&) = delete;
  ServiceProcess& operator=(const ServiceProcess&) = delete;
  ~ServiceProcess() { stop(); }

  // Starts `executable` with the given [service] config text in a fresh folder
  // named after tag. False (and the reason in error()) when it did not come up.
  bool start(const std::string& executable, const std::string& tag, const std::string& configText) {
    executable_ = executable;
    folder_ = (std::filesystem::temp_directory_path() / ("qv-" + tag + "-" + std::to_string(getpid()))).string();
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    std::ofstream(folder_ + "/service.conf") << configText;
    return launch();
  }

  // Starts it again on the same data folder and config (after kill()).
  bool restart() { return launch(); }

  // SIGKILL: no chance to finish anything.
  void kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

  // SIGTERM, then SIGKILL if it has not stopped within a few seconds; removes the folder.
  void stop() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      const auto until = Clock::now() + std::chrono::seconds(4);
      int status = 0;
      while (waitpid(pid_, &status, WNOHANG) == 0) {
        if (Clock::now() > until) {
          ::kill(pid_, SIGKILL);
          waitpid(pid_, &status, 0);
          break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
      pid_ = -1;
    }
    if (!folder_.empty() && !keep) std::filesystem::remove_all(folder_);
    if (!keep) folder_.clear();
  }

  // Resident memory of the process in KiB (0 when it cannot be read).
  long residentKiB() const { return residentKiBOf(pid_); }
  // The same for the process and the children it runs now (its hashing helpers).
  long treeResidentKiB() const {
    long total = residentKiBOf(pid_);
    for (const pid_t child : children()) total += residentKiBOf(child);
    return total;
  }

  // Processor time the process and the children it runs now have used (user
  // + system), in seconds; 0 when it cannot be read.
  double cpuSeconds() const {
    double total = cpuSecondsOf(pid_);
    for (const pid_t child : children()) total += cpuSecondsOf(child);
    return total;
  }

  static long residentKiBOf(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line)) {
      if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    }
    return 0;
  }
  // Fields of /proc/PID/stat from field 3 (the state) on; empty when it cannot be read.
  static std::vector<std::string> statFields(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    std::getline(in, text);
    const auto close = text.rfind(')');  // the command name may hold spaces
    std::vector<std::string> fields;
    if (close == std::string::npos) return fields;
    std::istringstream words(text.substr(close + 2));
    for (std::string word; words >> word;) fields.push_back(word);
    return fields;
  }
  static double cpuSecondsOf(pid_t pid) {
    const auto fields = statFields(pid);  // utime and stime are fields 14 and 15
    if (fields.size() < 13) return 0;
    return static_cast<double>(std::atol(fields[11].c_str()) + std::atol(fields[12].c_str())) /
           static_cast<double>(sysconf(_SC_CLK_TCK));
  }
  // Each thread's children as /proc lists them (the helpers are started by whichever thread needs one).
  std::vector<pid_t> children() const {
    std::vector<pid_t> found;
    if (pid_ <= 0) return found;
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid_) + "/task", error)) {
      std::ifstream in(task.path() / "children");
      for (pid_t child = 0; in >> child;) found.push_back(child);
    }
    return found;
  }

  pid_t pid() const { return pid_; }
  const std::string& url() const { return url_; }
  int port() const { return port_; }
  std::string dataDir() const { return folder_ + "/data"; }
  std::string stderrPath() const { return folder_ + "/stderr.log"; }
  const std::string& error() const { return error_; }
  bool keep = false;

 private:
  bool launch() {
    const std::string ready = folder_ + "/url";
    std::filesystem::remove(ready);
    std::vector<std::string> args = {
        executable_, "--port", "0", "--data", dataDir(), "--config", folder_ + "/service.conf", "--ready-file", ready};
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, stderrPath().c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    const int spawned = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
      pid_ = -1;
      error_ = "cannot run " + executable_;
      return false;
    }
    for (int i = 0; i < 300; ++i) {
      std::ifstream in(ready);
      if (std::getline(in, url_) && !url_.empty()) {
        const auto colon = url_.rfind(':');
        port_ = std::atoi(url_.c_str() + colon + 1);
        return true;
      }
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        std::ifstream log(stderrPath());
        std::string line;
        error_.clear();
        while (std::getline(log, line)) error_ = line;  // the last line says why
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    error_ = "no ready file within 15 s";
    stop();
    return false;
  }

  std::string executable_;
  std::string folder_;
  std::string url_;
  std::string error_;
  int port_ = 0;
  pid_t pid_ = -1;
};

// The host part of a service URL, and whether it is loopback (127.0.0.0/8 or ::1).
struct Endpoint {
  std::string host;
  int port = 0;
  bool ipv6 = false;
};

inline std::optional<Endpoint> loopbackEndpoint(const std::string& url) {
  std::string rest = url;
  if (rest.rfind("http://", 0) == 0) rest = rest.substr(7);
  rest = rest.substr(0, rest.find('/'));
  Endpoint endpoint;
  std::string port;
  if (!rest.empty() && rest[0] == '[') {
    const auto close = rest.find(']');
    if (close == std::string::npos) return std::nullopt;
    endpoint.host = rest.substr(1, close - 1);
    endpoint.ipv6 = true;
    if (close + 1 < rest.size() && rest[close + 1] == ':') port = rest.substr(close + 2);
  } else {
    const auto colon = rest.rfind(':');
    endpoint.host = rest.substr(0, colon);
    if (colon != std::string::npos) port = rest.substr(colon + 1);
  }
  endpoint.port = port.empty() ? 80 : std::atoi(port.c_str());
  if (endpoint.port <= 0 || endpoint.port > 65535) return std::nullopt;
  if (endpoint.ipv6) {
    in6_addr address{};
    if (inet_pton(AF_INET6, endpoint.host.c_str(), &address) != 1 || !IN6_IS_ADDR_LOOPBACK(&address)) {
      return std::nullopt;
    }
    return endpoint;
  }
  in_addr address{};
  if (inet_pton(AF_INET, endpoint.host.c_str(), &address) != 1) return std::nullopt;
  if ((ntohl(address.s_addr) >> 24) != 127) return std::nullopt;
  return endpoint;
}

// A connected socket, closed when it goes.
class Socket {
 public:
  Socket() = default;
  explicit Socket(int fd) : fd_(fd) {}
  Socket(Socket&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Socket& operator=(Socket&& other) noexcept {
    if (this != &other) {
      close();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  ~Socket() { close(); }
  void close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  int fd() const { return fd_; }
  bool valid() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// Connects to the endpoint from `source` (an IPv4 loopback address; empty: any),
// waiting at most timeoutMs. An invalid socket when it failed.
inline Socket connectTo(const Endpoint& endpoint, const std::string& source, int timeoutMs = 3000) {
  const int fd = ::socket(endpoint.ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return Socket();
  Socket socket(fd);
  int yes = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
  int rc = -1;
  if (endpoint.ipv6) {
    sockaddr_in6 to{};
    to.sin6_family = AF_INET6;
    to.sin6_port = htons(static_cast<std::uint16_t>(endpoint.port));
    inet_pton(AF_INET6, endpoint.host.c_str(), &to.sin6_addr);
    rc = ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to);
  } else {
    if (!source.empty()) {
      sockaddr_in from{};
      from.sin_family = AF_INET;
      inet_pton(AF_INET, source.c_str(), &from.sin_addr);
      if (::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0) return Socket();
    }
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<std::uint16_t>(endpoint.port));
    inet_pton(AF_INET, endpoint.host.c_str(), &to.sin_addr);
    rc = ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to);
  }
  if (rc != 0 && errno != EINPROGRESS) return Socket();
  if (rc != 0) {
    pollfd wait{fd, POLLOUT, 0};
    if (::poll(&wait, 1, timeoutMs) != 1) return Socket();
    int error = 0;
    socklen_t length = sizeof error;
    getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length);
    if (error != 0) return Socket();
  }
  return socket;
}

// Sends all bytes before the deadline; false when the peer closed or time ran out.
inline bool sendAll(int fd, std::string_view bytes, Clock::time_point deadline) {
  while (!bytes.empty()) {
    const ssize_t put = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (put > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(put));
      continue;
    }
    if (put < 0 && errno == EINTR) continue;
    if (put < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) return false;
      pollfd wait{fd, POLLOUT, 0};
      ::poll(&wait, 1, static_cast<int>(std::min<long>(left, 1000)));
      continue;
    }
    return false;
  }
  return true;
}

struct Reply {
  int status = 0;  // 0: no (complete) reply
  std::string body;
  bool closed = false;  // the service closed the connection after the reply (or instead of one)
};

inline int headerStatus(std::string_view head) {
  const auto space = head.find(' ');
  if (head.rfind("HTTP/1.", 0) != 0 || space == std::string_view::npos) return 0;
  return std::atoi(std::string(head.substr(space + 1, 3)).c_str());
}

// Reads one reply (status line, headers, Content-Length body) before the deadline.
// A HEAD reply has no body whatever its Content-Length says.
inline Reply readReply(int fd, Clock::time_point deadline, bool head = false) {
  Reply reply;
  std::string buffer;
  std::size_t headerEnd = std::string::npos;
  std::size_t wanted = std::string::npos;
  char chunk[16384];
  while (true) {
    if (headerEnd == std::string::npos) {
      headerEnd = buffer.find("\r\n\r\n");
      if (headerEnd != std::string::npos) {
        reply.status = headerStatus(buffer);
        std::string lower = buffer.substr(0, headerEnd);
        std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
        const auto length = lower.find("\r\ncontent-length:");
        wanted = head                          ? 0
                 : length == std::string::npos ? std::string::npos
                                               : std::strtoul(lower.c_str() + length + 17, nullptr, 10);
        if (lower.find("\r\nconnection: close") != std::string::npos) reply.closed = true;
      }
    }
    if (headerEnd != std::string::npos && wanted != std::string::npos && buffer.size() >= headerEnd + 4 + wanted) {
      reply.body = buffer.substr(headerEnd + 4, wanted);
      return reply;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) break;
    pollfd wait{fd, POLLIN, 0};
    if (::poll(&wait, 1, static_cast<int>(std::min<long>(left, 1000))) <= 0) continue;
    const ssize_t got = ::recv(fd, chunk, sizeof chunk, 0);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (got <= 0) {
      reply.closed = true;
      break;
    }
    buffer.append(chunk, static_cast<std::size_t>(got));
    if (buffer.size() > 16 * 1024 * 1024) break;
  }
  if (headerEnd != std::string::npos && wanted == std::string::npos && reply.closed) {
    reply.body = buffer.substr(headerEnd + 4);  // ended by closing
    return reply;
  }
  reply.status = 0;
  return reply;
}

// One request on a new connection from `source`; status 0 when there was no
// complete reply within timeoutMs.
inline Reply request(const Endpoint& endpoint, const std::string& source, const std::string& method,
                     const std::string& target, const std::string& extraHeaders = "", const std::string& body = "",
                     int timeoutMs = 5000) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  Socket socket = connectTo(endpoint, source, timeoutMs);
  if (!socket.valid()) return Reply{};
  std::string text =
      method + " " + target + " HTTP/1.1\r\nHost: " + endpoint.host + "\r\nConnection: close\r\n" + extraHeaders;
  if (!body.empty() || method == "POST") text += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  text += "\r\n";
  text += body;
  if (!sendAll(socket.fd(), text, deadline)) return Reply{};
  return readReply(socket.fd(), deadline, method == "HEAD");
}

// A multipart/form-data body with one file part named `userfile`.
inline std::pair<std::string, std::string> multipartFile(const std::string& bytes) {
  const std::string boundary = "----qvbench7d93a1";
  std::string body = "--" + boundary +
                     "\r\nContent-Disposition: form-data; name=\"userfile\"; filename=\"f.bin\"\r\n"
                     "Content-Type: application/octet-stream\r\n\r\n" +
                     bytes + "\r\n--" + boundary + "--\r\n";
  return {"Content-Type: multipart/form-data; boundary=" + boundary + "\r\n", body};
}

struct Latencies {
  std::vector<double> ms;
  double percentile(double p) {
    if (ms.empty()) return 0;
    std::sort(ms.begin(), ms.end());
    return ms[std::min(ms.size() - 1, static_cast<std::size_t>(p * static_cast<double>(ms.size())))];
  }
};

}  // namespace qv::bench
