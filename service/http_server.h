#pragma once
// The service's HTTP layer on libmicrohttpd: one epoll event loop owns every
// connection (an idle or slow one costs a slot, not a thread); complete
// requests go to a bounded pool of workers that run the handler. It knows
// HTTP and its limits, not the protocol: refusal bodies come from the caller.
#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/config.h"
#include "core/service_core.h"

struct MHD_Daemon;
struct MHD_Connection;

namespace qv::service {

// One complete request as it arrived.
struct HttpServerRequest {
  std::string method;
  std::string target;  // raw request target: path and query as received
  std::vector<std::pair<std::string, std::string>> headers;  // in arrival order
  std::string body;
  std::string peerAddress;

  // Values of every occurrence of a header (name compared without letter case), in order.
  std::vector<std::string_view> headerValues(std::string_view name) const;
};

class HttpServer {
 public:
  using Handler = std::function<HttpReply(const HttpServerRequest&)>;
  // The reply for a refusal of the HTTP layer itself (405, 413, 414, 431, 500, 503).
  using Refusal = std::function<HttpReply(int status)>;
  // Told every response's status (from whatever thread sent it); may be empty.
  using Logger = std::function<void(const HttpServerRequest&, int status)>;

  HttpServer();
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Binds host:port (0 picks a free port; never SO_REUSEPORT, so a second
  // server on the same port fails) and starts serving. False with a reason on
  // standard error when it cannot.
  bool start(const ServiceConfig& config, Handler handler, Refusal refusal, Logger logger = {});
  int port() const { return port_; }
  // Stops accepting, lets the queued requests finish, closes every connection.
  void stop();

  struct Connection;
  struct Request;

 private:
  class Workers;

  // libmicrohttpd callbacks (static trampolines forward to these).
  void connectionStarted(MHD_Connection* connection, void** socketContext);
  void connectionClosed(void** socketContext);
  void* requestStarted(const char* uri, MHD_Connection* connection);
  void requestCompleted(MHD_Connection* connection, void** requestContext);
  int access(MHD_Connection* connection, const char* method, const char* upload, std::size_t* uploadSize,
             void** requestContext);

  int respond(MHD_Connection* connection, Connection* owner, Request& request, HttpReply reply, bool close);
  int refuse(MHD_Connection* connection, Connection* owner, Request& request, int status, bool close);
  int dispatch(MHD_Connection* connection, Connection* owner, Request& request);
  void watch();

  friend struct Trampolines;

  Handler handler_;
  Refusal refusal_;
  Logger logger_;
  std::size_t bodyLimit_ = MaxBodyBytes;
  std::size_t maxHeaderBytes_ = 16384;
  std::size_t maxHeaderLines_ = 64;
  std::chrono::seconds deadline_{10};
  std::chrono::seconds idle_{5};
  int keepAliveMaxRequests_ = 1000;

  MHD_Daemon* daemon_ = nullptr;
  int listenFd_ = -1;
  int port_ = 0;
  std::unique_ptr<Workers> workers_;

  // Open connections and their deadlines; the watchdog cuts the late ones.
  // The CLOSED notification takes the same mutex, so a descriptor is never
  // shut down after it was closed (and maybe reused).
  std::mutex connectionsMutex_;
  std::map<MHD_Connection*, Connection*> connections_;
  std::condition_variable watchWake_;
  bool stopping_ = false;
  std::thread watchdog_;
};

}  // namespace qv::service
