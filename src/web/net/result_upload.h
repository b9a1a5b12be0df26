// A finished game's result and record sent to the web service without any
// window: the rating report of ReportResult and the archive upload of a won
// game, as the bot uses them. The requests are the desktop's (one shared
// sequence, submitResult); failures come back as values, never as dialogs.
#pragma once

#include <string>

#include "files/game_record.h"
#include "web/result_report.h"
#include "web/service_urls.h"

namespace qv::web {

class HttpClient;

// A GET through `http`: the body of a successful answer, else nothing.
ServiceGet plainGet(HttpClient& http);

// Reads the own record, plans the result and writes it back (nothing for a
// draw or a game of too few shots). game.ownNickRating is the rating the own
// nick carries; game.opponentRating the opponent's at the start of the game.
SubmittedResult reportGameResult(HttpClient& http, const ServiceUrls& urls, const std::string& name,
                                 const std::string& password, const FinishedGame& game);

// The archive upload of the record writer (files::writeGameRecord with
// upload set) through a plain HTTP client, signed in as the winner (the
// player whose name and password it holds).
class ArchiveUploader final : public files::RecordUploader {
 public:
  ArchiveUploader(HttpClient& http, ServiceUrls urls, std::string name, std::string password)
      : http_(http), urls_(std::move(urls)), name_(std::move(name)), password_(std::move(password)) {}
  // True when the service answered "PR0"; false when nothing was sent (size
  // out of bounds, unreadable file), no answer came, or it was refused.
  bool uploadRecord(const std::filesystem::path& scrambledCopy, const std::string& archiveName) override;
  // The service's reply to the last upload (empty when none).
  const std::string& lastReply() const { return lastReply_; }

 private:
  HttpClient& http_;
  ServiceUrls urls_;
  std::string name_;
  std::string password_;
  std::string lastReply_;
};

}  // namespace qv::web
