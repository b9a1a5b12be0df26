/*
 * Joins the result report and the archive upload to HttpClient, turning HTTP outcomes into an
 * optional body or a bool.
 */
#include "web/net/result_upload.h"

#include "web/net/file_upload.h"
#include "web/net/http_client.h"
#include "web/reply_text.h"
#include "web/request_forms.h"

namespace qv::web {

// The returned function keeps a reference, so `http` must outlive it.
ServiceGet plainGet(HttpClient& http) {
  return [&http](const std::string& url) -> std::optional<std::string> {
    HttpClient::Result result = http.get(url);
    if (!result.succeeded) return std::nullopt;
    return std::move(result.body);
  };
}

SubmittedResult reportGameResult(HttpClient& http, const ServiceUrls& urls, const std::string& name,
                                 const std::string& password, const FinishedGame& game) {
  return submitResult(plainGet(http), urls.playerScript, name, password, game);
}

bool ArchiveUploader::uploadRecord(const std::filesystem::path& scrambledCopy, const std::string& archiveName) {
  // Cleared first, so a failed send does not leave the previous upload's reply behind.
  lastReply_.clear();
  const std::optional<HttpClient::Result> posted =
      postFileUpload(http_, scrambledCopy, urls_.archiveUpload + archiveUploadQuery(archiveName, name_, password_), "");
  if (!posted) return false;
  lastReply_ = posted->body;
  // A 2xx status is not enough: the body must equal the success text exactly.
  return posted->succeeded && posted->body == ReplySuccess;
}

}  // namespace qv::web
