// A tournament's organiser and its other players as a test drives them:
// plain HTTP to the real service with the client's own request builders.
#pragma once

#include <optional>
#include <string>

#include "web/net/http_client.h"
#include "web/service_urls.h"

namespace qv::test {

class TournamentService {
 public:
  TournamentService(const std::string& root, web::GameChoice game);

  // Registers `name` with enough games played to organise and take part;
  // false when the service refused.
  bool addPlayer(const std::string& name, const std::string& password);
  // The player's stored rating (0 when unreadable).
  int rating(const std::string& name);

  // Creates a tournament as the client does (new id, "a=n", "a=w"):
  // registration order seeding, started by the organiser only, with a
  // tournament password unless it is empty. Its id, or empty.
  std::string create(const std::string& organiser, const std::string& password, int teams, int playersPerTeam,
                     int winsNeeded, const std::string& tournamentPassword = {});

  // A query of the tournament script as `user` (empty: a read without the
  // acting player); the reply, or "(no answer)".
  std::string request(const std::string& query, const std::string& user = {}, const std::string& password = {});
  // "a=rd": bracket "|" record.
  std::string details(const std::string& id);
  const web::ServiceUrls& urls() const { return urls_; }

 private:
  web::HttpClient http_;
  web::ServiceUrls urls_;
};

}  // namespace qv::test
