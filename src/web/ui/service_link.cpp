/*
 * Sends the program's web requests, either synchronously through one shared client or as
 * background jobs with a client each, and turns their failures into dialogs. serviceGet and
 * serviceDownload clear the last result, let the client retry while the service is busy, put the
 * wait box back and only then show a failure. A job counts itself in jobsRunning_, sends itself
 * again from a timer after a busy reply and ends in deliverJobResult, which runs the handler or
 * shows the dialog. The failure mark lasts until the next serviceGet or serviceDownload, and
 * postFileUpload sends nothing while it is set.
 */
#include "web/ui/service_link.h"

#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>
#include <algorithm>

#include "files/settings.h"
#include "text/messages.h"
#include "text/ui/message_dialog.h"
#include "text/ui/qt_text.h"
#include "web/net/file_upload.h"
#include "web/reply_text.h"
#include "web/request_forms.h"
#include "web/ui/wait_box.h"

namespace qv::web {
namespace {

QNetworkProxy toQtProxy(const ProxySettings& proxy) {
  // A proxy that is off, has no host or has a port outside 1..65535 means a direct connection. The
  // range check also keeps the cast below exact: 70000 would otherwise become 4464.
  if (!proxy.use || proxy.host.empty() || proxy.port <= 0 || proxy.port > 65535)
    return QNetworkProxy(QNetworkProxy::NoProxy);
  return QNetworkProxy(QNetworkProxy::HttpProxy, QString::fromStdString(proxy.host),
                       static_cast<quint16>(proxy.port));
}

// A failed request: message 48, unless the service refused it on purpose.
void showFailure(std::string_view body) { showRefusalOr(body, MsgHttpProblem); }

}  // namespace

ProxySettings proxyFromSettings(const files::Settings& settings) {
  return ProxySettings{settings.useProxy != 0, settings.proxyHost, settings.proxyPort};
}

std::string configuredServiceRoot() {
  return serviceRootOr(qEnvironmentVariable("QUORVANTA_SERVICE_URL").toStdString());
}

QString busyRetryText(int attempt, int tries, int waitMs) {
  // Rounds up, so a short wait is not announced as 0 seconds: 1500 ms gives 2499 / 1000 = 2, and
  // 200 ms gives 1. A negative wait counts as 0.
  const std::string seconds = std::to_string((std::max(waitMs, 0) + 999) / 1000);
  return ui::toQString(
      text::message(MsgServiceBusyRetrying, {seconds, std::to_string(attempt), std::to_string(tries)}));
}

ServiceLink::ServiceLink(std::string serviceRoot, QObject* parent)
    : QObject(parent), root_(serviceRootOr(serviceRoot)), http_(this) {
  urls_ = buildServiceUrls(root_, game_);
  http_.setProxy(toQtProxy(proxy_));
  http_.setBusyRetryNotice([this](const HttpClient::BusyRetry& retry) {
    showBusyRetry(retry);
    emit busyRetrying(0, retry.attempt, retry.tries, retry.waitMs);
  });
}

void ServiceLink::showBusyRetry(const HttpClient::BusyRetry& retry) {
  const QString text = busyRetryText(retry.attempt, retry.tries, retry.waitMs);
  if (!currentWaitBox()) {
    // Nothing tells the user it waits (a result report, a photo): the box
    // does, for as long as the tries last.
    showWaitBox(text, WaitBoxWidthLong);
    retryBoxShown_ = true;
    return;
  }
  // Only the first retry saves the caller's text. At the second one the box already holds a retry
  // line, and saving that would lose the text endBusyRetries puts back.
  if (!retryBoxShown_ && !textBeforeRetry_) textBeforeRetry_ = waitBoxText();
  setWaitBoxText(text);
}

void ServiceLink::endBusyRetries() {
  // After a request that met no busy reply neither mark is set and nothing happens here. Callers
  // run this before any failure dialog, so that no outdated retry text stands beside it.
  if (retryBoxShown_) closeWaitBox();
  else if (textBeforeRetry_) setWaitBoxText(*textBeforeRetry_);
  retryBoxShown_ = false;
  textBeforeRetry_.reset();
}

ServiceLink::~ServiceLink() = default;

void ServiceLink::setGameChoice(GameChoice game) {
  game_ = game;
  urls_ = buildServiceUrls(root_, game_);
}

void ServiceLink::setProxy(const ProxySettings& proxy) {
  proxy_ = proxy;
  http_.setProxy(toQtProxy(proxy_));
}

void ServiceLink::addHeader(QByteArray name, QByteArray value) { http_.addHeader(std::move(name), std::move(value)); }

std::string ServiceLink::serviceGet(const std::string& url) {
  failed_ = false;
  lastReply_.clear();
  HttpClient::Result fetched = http_.get(url);
  endBusyRetries();
  if (!fetched.succeeded) {
    failed_ = true;
    showFailure(fetched.body);
    return {};
  }
  // Copied before the body is moved out below; the other order would leave lastReply_ without the
  // reply.
  lastReply_ = fetched.body;
  return std::move(fetched.body);
}

std::string ServiceLink::serviceDownload(const std::string& url, std::uint64_t maxBytes,
                                         const std::function<void(std::uint64_t)>& progress) {
  failed_ = false;
  lastReply_.clear();
  HttpClient::Result fetched = http_.download(url, maxBytes, progress);
  endBusyRetries();
  if (!fetched.succeeded) {
    failed_ = true;
    // The body of a failed download is not kept; a busy service is still said so.
    showFailure(fetched.busy ? RefusalOverloaded : std::string_view{});
    return {};
  }
  return std::move(fetched.body);
}

std::optional<std::string> ServiceLink::fetchQuietly(const std::string& url) {
  HttpClient::Result fetched = http_.get(url);
  endBusyRetries();
  if (!fetched.succeeded) return std::nullopt;
  return std::move(fetched.body);
}

bool ServiceLink::postFileUpload(const std::filesystem::path& file, const std::string& url,
                                 const std::string& nameSuffix) {
  lastReply_.clear();
  // A failed serviceGet or serviceDownload before this stops the upload. The method itself neither
  // sets nor clears the mark; its own failure shows only in the return value.
  if (failed_) return false;
  std::optional<HttpClient::Result> posted = web::postFileUpload(http_, file, url, nameSuffix);
  endBusyRetries();
  if (!posted) return false;
  lastReply_ = std::move(posted->body);
  return posted->succeeded;
}

// One background job ("tredas"): a client of its own, one GET, the result
// handed back on the UI thread, then it frees itself. Qt performs the
// transfer off the UI thread; the job object only lives on it, so it reads
// the proxy and delivers its result there without locking.
void ServiceLink::startJob(const std::string& url, int jobKind) {
  auto* client = new QNetworkAccessManager(this);
  client->setProxy(toQtProxy(proxy_));
  // Counted before the URL check, since the queued failure below takes the job off again just as a
  // finished reply does.
  ++jobsRunning_;
  if (!isSendableUrl(url)) {
    // Deliver on the next turn of the event loop, like a real reply.
    QMetaObject::invokeMethod(
        this,
        [this, client, jobKind] {
          --jobsRunning_;
          client->deleteLater();
          deliverJobResult(jobKind, std::string(JobFailed), true);
        },
        Qt::QueuedConnection);
    return;
  }
  sendJob(client, http_.makeRequest(url), jobKind, 0);
}

// The job's client is its timer's context too: a link that goes away takes
// its jobs' pending tries with it.
void ServiceLink::sendJob(QNetworkAccessManager* client, const QNetworkRequest& request, int jobKind,
                          int busyReplies) {
  QNetworkReply* reply = client->get(request);
  // The request is captured by value because a new try needs it after this call has returned. With
  // the link as context, no reply is handled once the link is gone.
  connect(reply, &QNetworkReply::finished, this, [this, client, reply, request, jobKind, busyReplies] {
    const bool ok = HttpClient::succeeded(*reply);
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    std::string result = reply->readAll().toStdString();
    reply->deleteLater();
    if (!ok && isBusyReply(status.isValid() ? status.toInt() : 0, result)) {
      // busyReplies counts the busy answers before this one: the first passes 1 here, the resent
      // request's passes 2, until nextBusyTry returns nothing. During the wait the job stays
      // counted and keeps its client.
      if (const std::optional<HttpClient::BusyRetry> retry = http_.nextBusyTry(request, busyReplies + 1)) {
        emit busyRetrying(jobKind, retry->attempt, retry->tries, retry->waitMs);
        QTimer::singleShot(retry->waitMs, client, [this, client, request, jobKind, busyReplies] {
          sendJob(client, request, jobKind, busyReplies + 1);
        });
        return;
      }
    }
    // A refusal is kept so that the dialog can tell its meaning; any other error body is replaced
    // by JobFailed.
    if (!ok && !isRefusal(result)) result = std::string(JobFailed);
    client->deleteLater();
    // Taken off the count before delivery, so a handler that reads jobsRunning() no longer finds
    // this job in it.
    --jobsRunning_;
    deliverJobResult(jobKind, result, !ok || result == JobFailed);
  });
}

void ServiceLink::deliverJobResult(int jobKind, const std::string& result, bool failed) {
  if (failed) {
    showFailure(result);
    emit jobDelivered(jobKind, true);
    return;
  }
  if (jobHandler_) jobHandler_(jobKind, result);
  emit jobDelivered(jobKind, false);
}

void showRefusalOr(std::string_view reply, int otherwise) {
  ui::showMessage(refusalMessage(reply).value_or(otherwise), ui::DialogIcon::Error);
}

std::optional<PlayerRecord> readPlayerRecord(ServiceLink& link, std::string_view name) {
  const std::string reply = link.serviceGet(link.urls().playerScript + readQuery(name));
  if (link.serviceFailed()) return std::nullopt;
  return parsePlayerRecord(reply).record;
}

bool writePlayerRecord(ServiceLink& link, std::string_view name, std::string_view password,
                       const PlayerRecord& record) {
  const std::string reply =
      link.serviceGet(link.urls().playerScript + writeQuery(name, password, formatPlayerRecord(record)));
  // The reply must equal ReplySuccess exactly. A different reply to a request that went through
  // gives false without a dialog.
  return !link.serviceFailed() && reply == ReplySuccess;
}

}  // namespace qv::web
