/*
 * Runs each request to its end in a local event loop, so callers get a plain result although Qt
 * works asynchronously. get, download and post differ only in the send function and the optional
 * body limit they hand to run, which owns the retry cycle: send, collect the reply, and either
 * finish or wait on a timer and send again. nextBusyTry decides whether and when another try
 * comes.
 */
#include "web/net/http_client.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRandomGenerator>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>
#include <utility>

namespace qv::web {
namespace {

// The service expects the headers of a common browser.
constexpr const char* UserAgent =
    "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1; SV1; .NET CLR 1.1.4322)";

// Strict mode rejects a malformed URL where Qt's tolerant mode would repair it and so alter the
// query.
QUrl strictUrl(const std::string& url) {
  return QUrl::fromEncoded(QByteArray::fromStdString(url), QUrl::StrictMode);
}

}  // namespace

bool isSendableUrl(const std::string& url) { return strictUrl(url).isValid(); }

// With a parent, Qt's object tree deletes the manager; without one the destructor does.
HttpClient::HttpClient(QObject* parent)
    : manager_(new QNetworkAccessManager(parent)), ownsManager_(parent == nullptr) {
  manager_->setProxy(QNetworkProxy(QNetworkProxy::NoProxy));
}

HttpClient::~HttpClient() {
  if (ownsManager_) delete manager_;
}

void HttpClient::setProxy(const QNetworkProxy& proxy) { manager_->setProxy(proxy); }

void HttpClient::addHeader(QByteArray name, QByteArray value) {
  extraHeaders_.emplace_back(std::move(name), std::move(value));
}

QNetworkRequest HttpClient::makeRequest(const std::string& url) const {
  QNetworkRequest request(strictUrl(url));
  request.setRawHeader("Accept", "*/*");
  // Accept-Encoding is left to Qt: it asks for gzip and deflate itself and
  // only then inflates the reply.
  request.setRawHeader("Accept-Language", "en-us,en;q=0.5");
  request.setRawHeader("User-Agent", UserAgent);
  request.setRawHeader("Connection", "Keep-Alive");
  request.setTransferTimeout(timeoutMs_);
  // Set last, so an added header replaces a standard one of the same name.
  for (const auto& [name, value] : extraHeaders_) request.setRawHeader(name, value);
  return request;
}

bool HttpClient::succeeded(const QNetworkReply& reply) {
  if (reply.error() != QNetworkReply::NoError) return false;
  const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
  // A reply without any HTTP status but also without an error counts as a success.
  return !status.isValid() || (status.toInt() >= 200 && status.toInt() < 300);
}

// `busyReplies` includes the reply just received, so the try that follows is number busyReplies +
// 1.
std::optional<HttpClient::BusyRetry> HttpClient::nextBusyTry(const QNetworkRequest& request, int busyReplies) const {
  const std::optional<int> waitMs =
      busyRetryWaitMs(busyPolicy_, busyReplies, QRandomGenerator::global()->generateDouble());
  if (!waitMs) return std::nullopt;
  // The query carries passwords: only the script and its operation are told.
  const QUrl url = request.url();
  std::string what = url.path(QUrl::FullyEncoded).toStdString();
  if (!what.empty() && what.front() == '/') what.erase(0, 1);
  const QString operation = QUrlQuery(url).queryItemValue("a", QUrl::FullyEncoded);
  if (!operation.isEmpty()) what += " a=" + operation.left(16).toStdString();
  return BusyRetry{busyReplies + 1, busyPolicy_.tries, *waitMs, std::move(what)};
}

HttpClient::Result HttpClient::run(const std::function<QNetworkReply*()>& send, const BodyLimit* limit) {
  Result result;
  QEventLoop loop;
  QTimer pause;
  pause.setSingleShot(true);
  QNetworkReply* reply = nullptr;
  QByteArray body;
  bool tooLarge = false;
  // Tells a loop ended by a final reply from one ended from outside.
  bool done = false;

  // Only the reply of the current try counts.
  const auto finished = [&](QNetworkReply* ended) {
    // Both the signal and the queued call below may report the same reply; the second finds
    // `reply` null and is ignored.
    if (!ended || ended != reply) return;
    reply = nullptr;
    ended->deleteLater();
    const QVariant status = ended->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const int code = status.isValid() ? status.toInt() : 0;
    if (!tooLarge) body.append(ended->readAll());
    result.busy =
        !tooLarge && isBusyReply(code, std::string_view(body.constData(), static_cast<std::size_t>(body.size())));
    if (result.busy) {
      // Counts only busy replies that lead to a new try. With 5 tries all busy, busyReplies ends
      // at 4 and busy stays true.
      if (const std::optional<BusyRetry> retry = nextBusyTry(ended->request(), result.busyReplies + 1)) {
        ++result.busyReplies;
        if (busyNotice_) busyNotice_(*retry);
        pause.start(retry->waitMs);
        // The loop keeps running: the timer calls `start` for the next try.
        return;
      }
    }
    result.status = code;
    result.succeeded = !tooLarge && succeeded(*ended);
    // The last bytes were appended above without passing the readyRead check, so the size is
    // tested again.
    if (limit) result.succeeded = result.succeeded && static_cast<std::uint64_t>(body.size()) <= limit->maxBytes;
    // A large body is kept only whole; any other body also with an error status.
    if (!limit || result.succeeded) result.body = body.toStdString();
    done = true;
    loop.quit();
  };
  const auto start = [&] {
    body.clear();
    tooLarge = false;
    reply = send();
    if (limit) {
      QObject::connect(reply, &QNetworkReply::readyRead, &loop, [&] {
        if (!reply || tooLarge) return;
        const QByteArray piece = reply->readAll();
        if (static_cast<std::uint64_t>(body.size()) + static_cast<std::uint64_t>(piece.size()) > limit->maxBytes) {
          // Must be set before abort(), which emits finished at once: the handler then neither
          // appends more nor takes the body for a busy reply.
          tooLarge = true;
          reply->abort();
          return;
        }
        body.append(piece);
        if (*limit->progress) (*limit->progress)(static_cast<std::uint64_t>(body.size()));
      });
    }
    // A copy for the handlers, because `reply` changes from try to try.
    QNetworkReply* sent = reply;
    QObject::connect(sent, &QNetworkReply::finished, &loop, [&finished, sent] { finished(sent); });
    // A reply may have finished before the connection was made. The call is queued because quit()
    // has no effect on a loop that is not yet running.
    if (sent->isFinished())
      QMetaObject::invokeMethod(&loop, [&finished, sent] { finished(sent); }, Qt::QueuedConnection);
  };
  QObject::connect(&pause, &QTimer::timeout, &loop, start);
  start();
  loop.exec();
  if (!done) {
    // Ended from outside: the request is left, and so is any try still due.
    pause.stop();
    if (QNetworkReply* left = std::exchange(reply, nullptr)) {
      // Disconnected before abort(), whose finished signal would otherwise reach the handler.
      QObject::disconnect(left, nullptr, &loop, nullptr);
      left->abort();
      left->deleteLater();
    }
    return {};
  }
  return result;
}

HttpClient::Result HttpClient::get(const std::string& url) {
  if (!isSendableUrl(url)) return {};
  const QNetworkRequest request = makeRequest(url);
  return run([&] { return manager_->get(request); }, nullptr);
}

HttpClient::Result HttpClient::download(const std::string& url, std::uint64_t maxBytes,
                                        const std::function<void(std::uint64_t)>& progress) {
  if (!isSendableUrl(url)) return {};
  const QNetworkRequest request = makeRequest(url);
  // Holds only a pointer to `progress`; that is enough because run returns after its loop has
  // ended.
  const BodyLimit limit{maxBytes, &progress};
  return run([&] { return manager_->get(request); }, &limit);
}

HttpClient::Result HttpClient::post(const QNetworkRequest& request, const QByteArray& body) {
  return run([&] { return manager_->post(request, body); }, nullptr);
}

}  // namespace qv::web
