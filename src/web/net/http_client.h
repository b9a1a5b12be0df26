// The HTTP side of talking to the web service, without any window: one
// QNetworkAccessManager, the headers the service expects, a transfer timeout,
// a proxy, and new tries after the service's busy reply (web/busy_retry.h).
// The desktop client's ServiceLink and the headless bot both go through it.
#pragma once

#include <QByteArray>
#include <QNetworkProxy>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "web/busy_retry.h"

class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;
class QObject;

namespace qv::web {

class HttpClient {
 public:
  struct Result {
    bool succeeded = false;  // a finished request with a 2xx status
    int status = 0;          // the HTTP status, 0 when none arrived
    std::string body;        // the body's bytes, also of an error status
    int busyReplies = 0;     // busy replies before this one, each followed by a new try
    bool busy = false;       // this one was busy too: the tries are spent
  };
  // A new try after a busy reply, told before its wait.
  struct BusyRetry {
    int attempt = 0;      // the try that comes next: 2 after the first busy reply
    int tries = 0;        // the most there will be
    int waitMs = 0;       // the wait before it
    std::string request;  // the script and its operation ("php-pool/php/pool.php a=n"), never the query
  };
  using BusyRetryNotice = std::function<void(const BusyRetry&)>;

  explicit HttpClient(QObject* parent = nullptr);
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // A GET run to its end with a local event loop. A URL that does not parse
  // strictly is not sent (an unsucceeded result). Every request here is sent
  // again after a busy reply, within the busy-retry policy; the result is
  // that of the last try. When the event loop is ended from outside (the
  // application quits) the request is abandoned: an unsucceeded result.
  Result get(const std::string& url);
  // A GET of a large body: `progress` hears the bytes received so far, and
  // the transfer is cut off (unsucceeded) as soon as more than `maxBytes`
  // arrive, so a lying server cannot fill the memory.
  Result download(const std::string& url, std::uint64_t maxBytes,
                  const std::function<void(std::uint64_t received)>& progress);
  // A POST of `body` run to its end the same way.
  Result post(const QNetworkRequest& request, const QByteArray& body);

  // A request for `url` with the headers and timeout of every request.
  QNetworkRequest makeRequest(const std::string& url) const;
  QNetworkAccessManager& manager() { return *manager_; }

  void setProxy(const QNetworkProxy& proxy);
  void setTimeoutMs(int ms) { timeoutMs_ = ms; }
  int timeoutMs() const { return timeoutMs_; }
  // A header added to every request.
  void addHeader(QByteArray name, QByteArray value);
  // How often and after how long a busy request is sent again (tries = 1: never).
  void setBusyRetryPolicy(BusyRetryPolicy policy) { busyPolicy_ = policy; }
  const BusyRetryPolicy& busyRetryPolicy() const { return busyPolicy_; }
  // Told of every new try before its wait, so the user hears why it takes longer.
  void setBusyRetryNotice(BusyRetryNotice notice) { busyNotice_ = std::move(notice); }

  // The next try of `request` after `busyReplies` busy replies in a row;
  // nothing when the tries are spent. The notice is not told.
  std::optional<BusyRetry> nextBusyTry(const QNetworkRequest& request, int busyReplies) const;

  // Whether a finished reply counts as a success.
  static bool succeeded(const QNetworkReply& reply);

 private:
  struct BodyLimit {
    std::uint64_t maxBytes = 0;
    const std::function<void(std::uint64_t)>* progress = nullptr;
  };
  // Sends with `send` and runs the reply to its end in one local event loop;
  // a busy reply is sent again from a timer of that same loop.
  Result run(const std::function<QNetworkReply*()>& send, const BodyLimit* limit);

  QNetworkAccessManager* manager_;
  bool ownsManager_;
  int timeoutMs_ = 30000;
  std::vector<std::pair<QByteArray, QByteArray>> extraHeaders_;
  BusyRetryPolicy busyPolicy_;
  BusyRetryNotice busyNotice_;
};

// The service's URL taken strictly: query values are already percent-encoded
// byte by byte and must reach it exactly as joined.
bool isSendableUrl(const std::string& url);

}  // namespace qv::web
