#include "support/tournament_service.h"

#include "support/unique_names.h"
#include "tournaments/tournament_record.h"
#include "tournaments/tournament_requests.h"
#include "web/net/service_login.h"
#include "web/player_record.h"
#include "web/reply_text.h"
#include "web/request_forms.h"

namespace qv::test {

TournamentService::TournamentService(const std::string& root, web::GameChoice game)
    : urls_(web::buildServiceUrls(root, game)) {
  http_.setTimeoutMs(15000);
  // The service counts registrations per client address: this helper is a
  // client of its own.
  http_.addHeader("X-Test-Client", QByteArray::fromStdString("trn-" + uniqueLetters(12)));
}

bool TournamentService::addPlayer(const std::string& name, const std::string& password) {
  // The service allows a few registrations per client address: each player
  // comes from one of its own.
  web::HttpClient registrar;
  registrar.setTimeoutMs(15000);
  registrar.addHeader("X-Test-Client", QByteArray::fromStdString("trn-" + uniqueLetters(12)));
  if (web::registerPlayer(registrar, urls_, name, password)) return false;
  const web::HttpClient::Result read = http_.get(urls_.playerScript + web::readQuery(name));
  std::optional<web::PlayerRecord> record = web::parsePlayerRecord(read.body).record;
  if (!record) return false;
  record->at(web::field::WonLost) = "25-5";
  const web::HttpClient::Result written =
      http_.get(urls_.playerScript + web::writeQuery(name, password, web::formatPlayerRecord(*record)));
  return written.body == web::ReplySuccess;
}

int TournamentService::rating(const std::string& name) {
  const web::HttpClient::Result read = http_.get(urls_.playerScript + web::readQuery(name));
  const std::optional<web::PlayerRecord> record = web::parsePlayerRecord(read.body).record;
  if (!record) return 0;
  try {
    return std::stoi(record->at(web::field::Rating));
  } catch (...) {
    return 0;
  }
}

std::string TournamentService::request(const std::string& query, const std::string& user,
                                       const std::string& password) {
  std::string url = urls_.tournamentScript + query;
  // Writes carry the acting player; the builders of the client add it, a
  // hand-made query gets it here.
  if (!user.empty()) url += web::actingPlayerPairs(user, password);
  const web::HttpClient::Result reply = http_.get(url);
  return reply.succeeded ? reply.body : std::string("(no answer)");
}

std::string TournamentService::details(const std::string& id) { return request(trn::detailsQuery(id)); }

std::string TournamentService::create(const std::string& organiser, const std::string& password, int teams,
                                      int playersPerTeam, int winsNeeded, const std::string& tournamentPassword) {
  const trn::ActingPlayer acting{organiser, password};
  for (int attempt = 0; attempt < 20; ++attempt) {
    // Another test may take the id between the two requests: then ask again.
    // Created without a password, which the record then sets: a creation
    // with one hashes it first and so loses every race to a crowd of others.
    const web::HttpClient::Result id = http_.get(urls_.serviceBase + std::string(trn::NewIdScript));
    if (!id.succeeded) return {};
    if (request(trn::createQuery(acting, id.body, "a")) != web::ReplySuccess) continue;
    trn::TournamentRecord record;
    const std::string values[trn::field::Count] = {
        // Field 5 sets the password ("a": none).
        "Taure", "-", std::to_string(teams), std::to_string(playersPerTeam),
        tournamentPassword.empty() ? "a" : tournamentPassword,
        "3", "1",
        "2030-1-1-0-0-0", "1", "1", "1000-3000", std::to_string(winsNeeded), "1", "4", "0",
        "720", "2", organiser + "^1500", "0", "2026.12.18; 20:20:00"};
    for (int k = 1; k <= trn::field::Count; ++k) record.setField(k, values[k - 1]);
    if (request(trn::writeRecordQuery(acting, id.body, record.text())) != web::ReplySuccess) return {};
    return id.body;
  }
  return {};
}

}  // namespace qv::test
