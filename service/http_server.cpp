#include "http_server.h"

#include <fcntl.h>
#include <microhttpd.h>
#include <netdb.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>

#include "core/header_text.h"

namespace qv::service {
namespace {

using SteadyClock = std::chrono::steady_clock;

// The request line bound: a longer target gets 414.
constexpr std::size_t MaxTargetBytes = 8192;
// A response may take this long plus one second per SendRateBytes to go out:
// a reader slower than that loses the connection.
constexpr std::size_t SendRateBytes = 32 * 1024;
constexpr std::size_t StreamPieceBytes = 64 * 1024;

std::string numericAddress(const sockaddr* address) {
  if (address == nullptr) return {};
  const socklen_t length = address->sa_family == AF_INET6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
  char host[NI_MAXHOST] = {};
  if (getnameinfo(address, length, host, sizeof host, nullptr, 0, NI_NUMERICHOST) != 0) return {};
  return host;
}

ino_t inodeOf(int fd) {
  struct stat info {};
  return ::fstat(fd, &info) == 0 ? info.st_ino : 0;
}

}  // namespace

std::vector<std::string_view> HttpServerRequest::headerValues(std::string_view name) const {
  std::vector<std::string_view> values;
  for (const auto& [key, value] : headers) {
    if (equalsIgnoringCase(key, name)) values.emplace_back(value);
  }
  return values;
}

struct HttpServer::Connection {
  enum class Phase { reading, between, processing, sending };
  MHD_Connection* handle = nullptr;
  int fd = -1;
  ino_t inode = 0;
  std::string peer;
  int requests = 0;  // poll thread only
  // Guarded by connectionsMutex_:
  Phase phase = Phase::reading;
  SteadyClock::time_point since;
  SteadyClock::duration allowance{};
  bool cut = false;
};

struct HttpServer::Request {
  HttpServerRequest in;
  bool started = false;
  bool dispatched = false;
  bool tooLarge = false;
  std::size_t discarded = 0;
  std::optional<HttpReply> reply;  // set by the worker before it resumes the connection
};

// A fixed set of workers and a bounded queue. A slot is reserved before the
// connection is suspended, so the job can always be queued afterwards (and
// never resumes a connection that was not suspended yet).
class HttpServer::Workers {
 public:
  Workers(int threads, std::size_t capacity) : capacity_(capacity) {
    for (int i = 0; i < threads; ++i) threads_.emplace_back([this] { run(); });
  }
  ~Workers() { stop(); }

  bool reserve() {
    std::lock_guard lock(mutex_);
    if (closed_ || jobs_.size() + reserved_ >= capacity_) return false;
    ++reserved_;
    return true;
  }
  void push(std::function<void()> job) {
    {
      std::lock_guard lock(mutex_);
      --reserved_;
      jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
  }
  // Runs what is queued, then ends the workers.
  void stop() {
    {
      std::lock_guard lock(mutex_);
      closed_ = true;
    }
    wake_.notify_all();
    for (auto& thread : threads_) {
      if (thread.joinable()) thread.join();
    }
  }

 private:
  void run() {
    for (;;) {
      std::function<void()> job;
      {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [&] { return closed_ || !jobs_.empty(); });
        if (jobs_.empty()) return;
        job = std::move(jobs_.front());
        jobs_.pop_front();
      }
      job();
    }
  }

  std::size_t capacity_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  std::size_t reserved_ = 0;
  bool closed_ = false;
  std::vector<std::thread> threads_;
};

struct Trampolines {
  static MHD_Result access(void* cls, MHD_Connection* connection, const char*, const char* method, const char*,
                           const char* upload, std::size_t* uploadSize, void** requestContext) {
    return static_cast<HttpServer*>(cls)->access(connection, method, upload, uploadSize, requestContext) != 0
               ? MHD_YES
               : MHD_NO;
  }
  static void notifyConnection(void* cls, MHD_Connection* connection, void** socketContext,
                               MHD_ConnectionNotificationCode code) {
    auto* server = static_cast<HttpServer*>(cls);
    if (code == MHD_CONNECTION_NOTIFY_STARTED) {
      server->connectionStarted(connection, socketContext);
    } else {
      server->connectionClosed(socketContext);
    }
  }
  static void* uriLog(void* cls, const char* uri, MHD_Connection* connection) {
    return static_cast<HttpServer*>(cls)->requestStarted(uri, connection);
  }
  static void completed(void* cls, MHD_Connection* connection, void** requestContext,
                        MHD_RequestTerminationCode) {
    static_cast<HttpServer*>(cls)->requestCompleted(connection, requestContext);
  }
  static MHD_Result header(void* cls, MHD_ValueKind, const char* key, const char* value) {
    static_cast<std::vector<std::pair<std::string, std::string>>*>(cls)->emplace_back(key ? key : "",
                                                                                     value ? value : "");
    return MHD_YES;
  }
  static ssize_t readStream(void* cls, std::uint64_t position, char* buffer, std::size_t max) {
    auto* stream = static_cast<FileStream*>(cls);
    std::string piece;
    if (!stream->read(position, std::min(max, StreamPieceBytes), piece) || piece.empty() || piece.size() > max) {
      return MHD_CONTENT_READER_END_WITH_ERROR;
    }
    std::memcpy(buffer, piece.data(), piece.size());
    return static_cast<ssize_t>(piece.size());
  }
  static void freeStream(void* cls) { delete static_cast<FileStream*>(cls); }
};

HttpServer::HttpServer() = default;
HttpServer::~HttpServer() { stop(); }

bool HttpServer::start(const ServiceConfig& config, Handler handler, Refusal refusal, Logger logger) {
  handler_ = std::move(handler);
  refusal_ = std::move(refusal);
  logger_ = std::move(logger);
  maxHeaderBytes_ = static_cast<std::size_t>(config.maxHeaderBytes);
  maxHeaderLines_ = static_cast<std::size_t>(config.maxHeaderLines);
  deadline_ = std::chrono::seconds(config.requestDeadlineSeconds);
  idle_ = std::chrono::seconds(config.keepAliveIdleSeconds);
  keepAliveMaxRequests_ = config.keepAliveMaxRequests;

  // Our own listening socket: SO_REUSEADDR only (a second service on the
  // port must fail, which SO_REUSEPORT would hide) and the configured backlog.
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(config.port);
  if (getaddrinfo(config.host.c_str(), service.c_str(), &hints, &found) != 0 || found == nullptr) {
    std::fprintf(stderr, "quorvanta-service: cannot resolve %s\n", config.host.c_str());
    return false;
  }
  bool ipv6 = false;
  for (addrinfo* at = found; at != nullptr && listenFd_ < 0; at = at->ai_next) {
    const int fd = ::socket(at->ai_family, at->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, at->ai_protocol);
    if (fd < 0) continue;
    int yes = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    if (::bind(fd, at->ai_addr, at->ai_addrlen) == 0 && ::listen(fd, config.listenBacklog) == 0) {
      listenFd_ = fd;
      ipv6 = at->ai_family == AF_INET6;
    } else {
      ::close(fd);
    }
  }
  freeaddrinfo(found);
  if (listenFd_ < 0) {
    std::fprintf(stderr, "quorvanta-service: cannot listen on %s:%d: %s\n", config.host.c_str(), config.port,
                 std::strerror(errno));
    return false;
  }
  sockaddr_storage bound{};
  socklen_t boundLength = sizeof bound;
  ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&bound), &boundLength);
  port_ = ntohs(bound.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port
                                            : reinterpret_cast<sockaddr_in*>(&bound)->sin_port);

  workers_ = std::make_unique<Workers>(config.threads, static_cast<std::size_t>(config.requestQueue));
  // The pool holds the request line, the headers and the reply's header: a
  // request whose headers do not fit is refused by the library itself.
  const auto memoryLimit = static_cast<std::size_t>(config.maxHeaderBytes) + 8192;
  const unsigned flags = MHD_USE_EPOLL_INTERNAL_THREAD | MHD_ALLOW_SUSPEND_RESUME | MHD_USE_ERROR_LOG |
                         (ipv6 ? static_cast<unsigned>(MHD_USE_IPv6) : 0u);
  daemon_ = MHD_start_daemon(
      flags, static_cast<std::uint16_t>(port_), nullptr, nullptr, &Trampolines::access, this,
      MHD_OPTION_LISTEN_SOCKET, static_cast<MHD_socket>(listenFd_),
      MHD_OPTION_CONNECTION_LIMIT, static_cast<unsigned>(config.maxConnections),
      MHD_OPTION_PER_IP_CONNECTION_LIMIT, static_cast<unsigned>(config.maxConnectionsPerAddress),
      MHD_OPTION_CONNECTION_TIMEOUT, static_cast<unsigned>(config.keepAliveIdleSeconds),
      MHD_OPTION_CONNECTION_MEMORY_LIMIT, memoryLimit,
      MHD_OPTION_NOTIFY_CONNECTION, &Trampolines::notifyConnection, this,
      MHD_OPTION_NOTIFY_COMPLETED, &Trampolines::completed, this,
      MHD_OPTION_URI_LOG_CALLBACK, &Trampolines::uriLog, this,
      MHD_OPTION_END);
  if (daemon_ == nullptr) {
    std::fputs("quorvanta-service: the HTTP server did not start\n", stderr);
    workers_->stop();
    ::close(listenFd_);
    listenFd_ = -1;
    return false;
  }
  watchdog_ = std::thread([this] { watch(); });
  return true;
}

void HttpServer::stop() {
  if (daemon_ == nullptr) return;
  MHD_quiesce_daemon(daemon_);
  {
    std::lock_guard lock(connectionsMutex_);
    stopping_ = true;
  }
  watchWake_.notify_all();
  if (watchdog_.joinable()) watchdog_.join();
  // Every queued request runs and resumes its connection: the library may
  // not be stopped with a connection still suspended.
  workers_->stop();
  MHD_stop_daemon(daemon_);
  daemon_ = nullptr;
  if (listenFd_ >= 0) ::close(listenFd_);
  listenFd_ = -1;
}

void HttpServer::connectionStarted(MHD_Connection* connection, void** socketContext) {
  auto* owner = new Connection;
  owner->handle = connection;
  if (const auto* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD)) {
    owner->fd = info->connect_fd;
    owner->inode = inodeOf(owner->fd);
  }
  if (const auto* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS)) {
    owner->peer = numericAddress(info->client_addr);
  }
  std::lock_guard lock(connectionsMutex_);
  owner->since = SteadyClock::now();
  owner->allowance = deadline_;
  connections_[connection] = owner;
  *socketContext = owner;
}

void HttpServer::connectionClosed(void** socketContext) {
  auto* owner = static_cast<Connection*>(*socketContext);
  if (owner == nullptr) return;
  std::lock_guard lock(connectionsMutex_);
  // The watchdog may shut the descriptor down only while it is this
  // connection's: the library notifies before it closes the descriptor.
  if (owner->fd >= 0 && inodeOf(owner->fd) != owner->inode) {
    std::fputs("quorvanta-service: a connection's descriptor was closed before its close notification\n", stderr);
  }
  connections_.erase(owner->handle);
  delete owner;
  *socketContext = nullptr;
}

void* HttpServer::requestStarted(const char* uri, MHD_Connection* connection) {
  auto* request = new Request;
  request->in.target = uri != nullptr ? uri : "";
  std::lock_guard lock(connectionsMutex_);
  const auto found = connections_.find(connection);
  if (found != connections_.end() && found->second->phase == Connection::Phase::between) {
    // The next request on a kept-alive connection: its deadline starts with
    // its request line (the idle time before was bounded on its own).
    found->second->phase = Connection::Phase::reading;
    found->second->since = SteadyClock::now();
    found->second->allowance = deadline_;
  }
  return request;
}

void HttpServer::requestCompleted(MHD_Connection* connection, void** requestContext) {
  delete static_cast<Request*>(*requestContext);
  *requestContext = nullptr;
  std::lock_guard lock(connectionsMutex_);
  const auto found = connections_.find(connection);
  if (found != connections_.end()) {
    // Until the next request line: the idle time, then that request's deadline.
    found->second->phase = Connection::Phase::between;
    found->second->since = SteadyClock::now();
    found->second->allowance = idle_ + deadline_;
  }
}

int HttpServer::access(MHD_Connection* connection, const char* method, const char* upload, std::size_t* uploadSize,
                       void** requestContext) {
  auto* request = static_cast<Request*>(*requestContext);
  if (request == nullptr) {
    request = new Request;
    *requestContext = request;
  }
  const auto* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
  auto* owner = info != nullptr ? static_cast<Connection*>(info->socket_context) : nullptr;
  if (owner == nullptr) return 0;

  if (!request->started) {
    // The request line and headers are in: check them before any body is read.
    request->started = true;
    ++owner->requests;
    request->in.method = method != nullptr ? method : "";
    request->in.peerAddress = owner->peer;
    MHD_get_connection_values(connection, MHD_HEADER_KIND, &Trampolines::header, &request->in.headers);
    std::size_t headerBytes = request->in.method.size() + request->in.target.size() + 11;
    for (const auto& [key, value] : request->in.headers) headerBytes += key.size() + value.size() + 4;
    if (request->in.target.size() > MaxTargetBytes) return refuse(connection, owner, *request, 414, true);
    if (request->in.headers.size() > maxHeaderLines_ || headerBytes > maxHeaderBytes_) {
      return refuse(connection, owner, *request, 431, true);
    }
    const auto length = request->in.headerValues("Content-Length");
    const bool chunked = !request->in.headerValues("Transfer-Encoding").empty();
    const bool announced = chunked || (!length.empty() && length.back() != "0");
    // HEAD would run the request's writes without anyone reading the reply;
    // every method but the path table's GET and POST is refused unread.
    if (request->in.method != "GET" && request->in.method != "POST") {
      return refuse(connection, owner, *request, 405, announced);
    }
    if (!length.empty()) {
      std::uint64_t bytes = 0;
      const std::string_view text = length.back();
      const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), bytes);
      if (ec != std::errc{} || end != text.data() + text.size() || bytes > bodyLimit_) {
        return refuse(connection, owner, *request, 413, true);
      }
    }
    // The next call (once the body, if any, is in) dispatches: a reply
    // queued now would make the library close the connection after it.
    return 1;
  }
  if (*uploadSize != 0) {
    // A body without a length (chunked) that passes the limit: the rest is
    // counted, not kept, and refused once it ends; one far too long is cut.
    if (request->tooLarge || request->in.body.size() + *uploadSize > bodyLimit_) {
      request->tooLarge = true;
      request->discarded += *uploadSize;
      request->in.body.clear();
      *uploadSize = 0;
      return request->discarded <= 4 * bodyLimit_ ? 1 : 0;
    }
    request->in.body.append(upload, *uploadSize);
    *uploadSize = 0;
    return 1;
  }
  if (request->tooLarge) return refuse(connection, owner, *request, 413, true);
  if (request->reply) {
    HttpReply reply = std::move(*request->reply);
    request->reply.reset();
    return respond(connection, owner, *request, std::move(reply), false);
  }
  if (!request->dispatched) return dispatch(connection, owner, *request);
  return 1;
}

int HttpServer::dispatch(MHD_Connection* connection, Connection* owner, Request& request) {
  request.dispatched = true;
  if (!workers_->reserve()) return refuse(connection, owner, request, 503, false);
  {
    std::lock_guard lock(connectionsMutex_);
    owner->phase = Connection::Phase::processing;  // the worker's time is bounded by the core
  }
  MHD_suspend_connection(connection);
  workers_->push([this, connection, &request] {
    try {
      request.reply = handler_(request.in);
    } catch (const std::exception& error) {
      std::fprintf(stderr, "quorvanta-service: request failed: %s\n", error.what());
      request.reply = refusal_(500);
    } catch (...) {
      request.reply = refusal_(500);
    }
    MHD_resume_connection(connection);
  });
  return 1;
}

int HttpServer::refuse(MHD_Connection* connection, Connection* owner, Request& request, int status, bool close) {
  return respond(connection, owner, request, refusal_(status), close);
}

int HttpServer::respond(MHD_Connection* connection, Connection* owner, Request& request, HttpReply reply,
                        bool close) {
  close = close || owner->requests >= keepAliveMaxRequests_;
  MHD_Response* response = nullptr;
  std::uint64_t bytes = reply.body.size();
  if (reply.stream) {
    // The program file goes out piece by piece from the file opened for this
    // request; it is never read into memory whole.
    bytes = reply.stream->size;
    auto* stream = new FileStream(std::move(*reply.stream));
    response = MHD_create_response_from_callback(stream->size, StreamPieceBytes, &Trampolines::readStream, stream,
                                                 &Trampolines::freeStream);
    if (response == nullptr) delete stream;
  } else {
    response = MHD_create_response_from_buffer(reply.body.size(), reply.body.data(), MHD_RESPMEM_MUST_COPY);
  }
  if (response == nullptr) return 0;
  MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, reply.contentType.c_str());
  if (reply.status == 405) MHD_add_response_header(response, MHD_HTTP_HEADER_ALLOW, "GET, POST");
  if (close) MHD_add_response_header(response, MHD_HTTP_HEADER_CONNECTION, "close");
  const MHD_Result queued = MHD_queue_response(connection, static_cast<unsigned>(reply.status), response);
  MHD_destroy_response(response);
  if (queued != MHD_YES) return 0;
  request.dispatched = true;
  {
    std::lock_guard lock(connectionsMutex_);
    owner->phase = Connection::Phase::sending;
    owner->since = SteadyClock::now();
    owner->allowance = deadline_ + std::chrono::seconds(bytes / SendRateBytes);
  }
  if (logger_) logger_(request.in, reply.status);
  return 1;
}

void HttpServer::watch() {
  std::unique_lock lock(connectionsMutex_);
  while (!stopping_) {
    watchWake_.wait_for(lock, std::chrono::milliseconds(200));
    const auto now = SteadyClock::now();
    for (auto& [handle, owner] : connections_) {
      if (owner->cut || owner->phase == Connection::Phase::processing) continue;
      if (now - owner->since <= owner->allowance) continue;
      // Past its deadline: the event loop sees the end of the stream and
      // closes the connection. Under the mutex the CLOSED notification takes,
      // so the descriptor is still this connection's.
      ::shutdown(owner->fd, SHUT_RDWR);
      owner->cut = true;
    }
  }
}

}  // namespace qv::service
