// The client's one way of talking to the web service: the URL table, the
// synchronous GET nearly every operation uses, the multipart upload and the
// background jobs of the tournament windows.
//
// Every failure of serviceGet reaches the user once, as message 48 in an
// error dialog; callers test serviceFailed() before reading a reply and
// return quietly when it is set.
//
// A busy service ("klaida:perkrauta", web/busy_retry.h) is asked again a few
// times with growing waits before that: a request the user waits on says so
// in the wait box (one is shown for the wait when none is up), a background
// job by busyRetrying(); only the last busy reply is shown as the failure.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "web/net/http_client.h"
#include "web/player_record.h"
#include "web/service_urls.h"

class QNetworkAccessManager;
class QNetworkRequest;

namespace qv::files {
struct Settings;
}

namespace qv::web {

inline constexpr int MsgHttpProblem = 48;

// Job kinds of the background worker (tournament windows).
namespace job {
inline constexpr int TournamentList = 1;
inline constexpr int OwnTournaments = 101;
inline constexpr int MyTournamentAnnounce = 301;
inline constexpr int MyTournamentQuiet = 302;
inline constexpr int ActivityReport = 401;
}  // namespace job

struct ProxySettings {
  bool use = false;
  std::string host;
  int port = 0;
  bool operator==(const ProxySettings&) const = default;
};
ProxySettings proxyFromSettings(const files::Settings& settings);

// The service root this run talks to: $QUORVANTA_SERVICE_URL, else the default.
std::string configuredServiceRoot();

class ServiceLink : public QObject {
  Q_OBJECT
 public:
  // `serviceRoot` as for buildServiceUrls ("http://host:port/").
  explicit ServiceLink(std::string serviceRoot, QObject* parent = nullptr);
  ~ServiceLink() override;

  const ServiceUrls& urls() const { return urls_; }
  const std::string& serviceRoot() const { return root_; }
  GameChoice gameChoice() const { return game_; }
  // Rebuilds the URL table for the game's scripts.
  void setGameChoice(GameChoice game);

  // Applied to the shared client at once and to every later job.
  void setProxy(const ProxySettings& proxy);
  const ProxySettings& proxy() const { return proxy_; }

  // Synchronous GET through the shared client. On failure (no connection, an
  // HTTP error status, a timeout) it shows message 48 as an error dialog,
  // sets serviceFailed and returns an empty text. An error status whose body
  // is one of the service's "klaida:" refusals (the lockout after wrong
  // passwords, a busy service) is a failure too, but its dialog says what
  // the refusal means instead. The reply is the body's bytes (Windows-1257).
  std::string serviceGet(const std::string& url);
  bool serviceFailed() const { return failed_; }
  // The reply of the last serviceGet (empty after a failure) or of the last
  // upload (empty when nothing was sent).
  const std::string& lastReply() const { return lastReply_; }

  // serviceGet for a large body (the program download): `progress` hears the
  // bytes received, and more than `maxBytes` is a failure.
  std::string serviceDownload(const std::string& url, std::uint64_t maxBytes,
                              const std::function<void(std::uint64_t received)>& progress);

  // A GET whose failure the caller reports itself (the photo viewer): no
  // dialog, serviceFailed untouched; nothing on failure.
  std::optional<std::string> fetchQuietly(const std::string& url);

  // Posts `file` as the multipart form to url + nameSuffix (the suffix is
  // percent-encoded here). Nothing is sent when serviceFailed is set or the
  // file's size is outside 1300..80000 bytes. The reply is ignored; true
  // when a request was made and the service answered with success.
  bool postFileUpload(const std::filesystem::path& file, const std::string& url,
                      const std::string& nameSuffix);

  // Runs one GET in the background with a client of its own (the current
  // proxy applied) and hands the reply to the job handler on the UI thread.
  // A failed request delivers "klaida:?": message 48 is shown and the
  // handler is not run.
  void startJob(const std::string& url, int jobKind);
  using JobHandler = std::function<void(int jobKind, const std::string& reply)>;
  void setJobHandler(JobHandler handler) { jobHandler_ = std::move(handler); }
  int jobsRunning() const { return jobsRunning_; }

  // How long one request may take before it counts as failed.
  void setRequestTimeoutMs(int ms) { http_.setTimeoutMs(ms); }
  // A header added to every request (tests name their client address so that
  // the service's per-address limits do not mix test cases).
  void addHeader(QByteArray name, QByteArray value);
  // The new tries after busy replies, for requests and jobs alike.
  void setBusyRetryPolicy(BusyRetryPolicy policy) { http_.setBusyRetryPolicy(policy); }

 signals:
  // A job's reply reached the UI thread (after the dialog, for a failure).
  void jobDelivered(int jobKind, bool failed);
  // The service was busy: `attempt` (of at most `tries`) follows after
  // `waitMs`. jobKind is 0 for a request the user waits on.
  void busyRetrying(int jobKind, int attempt, int tries, int waitMs);

 private:
  // A failed job delivers "klaida:?" or, for an error status, the service's
  // refusal.
  void deliverJobResult(int jobKind, const std::string& result, bool failed);
  // One job's request and its new tries after busy replies.
  void sendJob(QNetworkAccessManager* client, const QNetworkRequest& request, int jobKind, int busyReplies);
  // A waited-on request's new try: the wait box says so. endBusyRetries()
  // after the request puts the box back as it was.
  void showBusyRetry(const HttpClient::BusyRetry& retry);
  void endBusyRetries();

  std::string root_;
  GameChoice game_ = GameChoice::Pool;
  ServiceUrls urls_;
  ProxySettings proxy_;
  HttpClient http_;
  bool failed_ = false;
  std::string lastReply_;
  int jobsRunning_ = 0;
  JobHandler jobHandler_;
  std::optional<QString> textBeforeRetry_;  // of the caller's wait box, while a retry's text stands in it
  bool retryBoxShown_ = false;              // the box is the retry's own, shown for the wait
};

// The wait box's and the chat's line for a new try after a busy reply.
QString busyRetryText(int attempt, int tries, int waitMs);

// The dialog for a request that ended without what the caller needed: the
// meaning of a "klaida:" refusal when `reply` is one, else `otherwise`.
void showRefusalOr(std::string_view reply, int otherwise);

// The player script's record operations, as every window uses them.
// GET "a=r" for `name`: nothing when the request failed (message 48 was
// shown), the player is unknown ("PR1") or the reply is damaged, so a damaged
// reply is never edited and written back.
std::optional<PlayerRecord> readPlayerRecord(ServiceLink& link, std::string_view name);
// GET "a=w" with the password and requestCheck: true when the service
// answered "PR0" (a refused write stored nothing).
bool writePlayerRecord(ServiceLink& link, std::string_view name, std::string_view password,
                       const PlayerRecord& record);

}  // namespace qv::web
