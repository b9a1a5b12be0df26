// The HTTP side of talking to the web service, without any window: one
// QNetworkAccessManager, the headers the service expects, a transfer timeout
// and a proxy. The desktop client's ServiceLink and the headless bot both go
// through it.
#pragma once

#include <QByteArray>
#include <QNetworkProxy>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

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
  };

  explicit HttpClient(QObject* parent = nullptr);
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // A GET run to its end with a local event loop. A URL that does not parse
  // strictly is not sent (an unsucceeded result).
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

  // Whether a finished reply counts as a success.
  static bool succeeded(const QNetworkReply& reply);

 private:
  Result finish(QNetworkReply* reply);

  QNetworkAccessManager* manager_;
  bool ownsManager_;
  int timeoutMs_ = 30000;
  std::vector<std::pair<QByteArray, QByteArray>> extraHeaders_;
};

// The service's URL taken strictly: query values are already percent-encoded
// byte by byte and must reach it exactly as joined.
bool isSendableUrl(const std::string& url);

}  // namespace qv::web
