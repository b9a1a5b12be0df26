#include "web/net/http_client.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

namespace qv::web {
namespace {

// The service expects the headers of a common browser.
constexpr const char* UserAgent =
    "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1; SV1; .NET CLR 1.1.4322)";

QUrl strictUrl(const std::string& url) {
  return QUrl::fromEncoded(QByteArray::fromStdString(url), QUrl::StrictMode);
}

}  // namespace

bool isSendableUrl(const std::string& url) { return strictUrl(url).isValid(); }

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
  for (const auto& [name, value] : extraHeaders_) request.setRawHeader(name, value);
  return request;
}

bool HttpClient::succeeded(const QNetworkReply& reply) {
  if (reply.error() != QNetworkReply::NoError) return false;
  const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
  return !status.isValid() || (status.toInt() >= 200 && status.toInt() < 300);
}

HttpClient::Result HttpClient::finish(QNetworkReply* reply) {
  if (!reply->isFinished()) {
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
  }
  Result result;
  result.succeeded = succeeded(*reply);
  const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  result.status = status.isValid() ? status.toInt() : 0;
  result.body = reply->readAll().toStdString();
  reply->deleteLater();
  return result;
}

HttpClient::Result HttpClient::get(const std::string& url) {
  if (!isSendableUrl(url)) return {};
  return finish(manager_->get(makeRequest(url)));
}

HttpClient::Result HttpClient::download(const std::string& url, std::uint64_t maxBytes,
                                        const std::function<void(std::uint64_t)>& progress) {
  if (!isSendableUrl(url)) return {};
  QNetworkReply* reply = manager_->get(makeRequest(url));
  QByteArray body;
  bool tooLarge = false;
  QEventLoop loop;
  QObject::connect(reply, &QNetworkReply::readyRead, &loop, [&] {
    const QByteArray piece = reply->readAll();
    if (static_cast<std::uint64_t>(body.size()) + static_cast<std::uint64_t>(piece.size()) > maxBytes) {
      tooLarge = true;
      reply->abort();
      return;
    }
    body.append(piece);
    if (progress) progress(static_cast<std::uint64_t>(body.size()));
  });
  QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  if (!reply->isFinished()) loop.exec();
  Result result;
  if (!tooLarge) body.append(reply->readAll());
  result.succeeded = !tooLarge && succeeded(*reply) && static_cast<std::uint64_t>(body.size()) <= maxBytes;
  const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  result.status = status.isValid() ? status.toInt() : 0;
  if (result.succeeded) result.body = body.toStdString();
  reply->deleteLater();
  return result;
}

HttpClient::Result HttpClient::post(const QNetworkRequest& request, const QByteArray& body) {
  return finish(manager_->post(request, body));
}

}  // namespace qv::web
