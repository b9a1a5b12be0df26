/*
 * Answers the tournament requests of one game. tournamentScript builds a Script per request; run
 * sends "a" either to the reads (list, details, time) or to write, which verifies check and
 * password, fills actor_ and standing_ and only then picks the operation. A stored tournament is
 * moved on by time whenever it is loaded, so reads can write too: current saves what time changed,
 * and change wraps an operation in one store transaction with time applied on both sides.
 * Passwords are hashed outside transactions, and what they were checked against is compared again
 * inside.
 */
#include "core/tournament_script.h"

#include <algorithm>
#include <charconv>

#include "core/player_record.h"
#include "core/tournaments.h"
#include "web/request_check.h"

namespace qv::service {
namespace {

namespace code = tournaments::code;
using tournaments::Tournament;

HttpReply text(std::string_view body, int status = 200) {
  HttpReply reply;
  reply.status = status;
  reply.body = std::string(body);
  return reply;
}

HttpReply malformed() { return text(reply::Malformed, 400); }

// Reads a whole number within low and high, both included; a missing parameter, an empty text and
// trailing characters all give nothing. The limit of nine characters rules out overflow. Leading
// zeros pass, so "007" is 7, which matters where a number has to match its text.
std::optional<int> parseNumber(const std::string* text, int low, int high) {
  if (text == nullptr || text->empty() || text->size() > 9) return std::nullopt;
  int value = 0;
  const auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), value);
  if (ec != std::errc{} || end != text->data() + text->size() || value < low || value > high) return std::nullopt;
  return value;
}

// The largest number of nine digits, and so the largest that parseNumber can return. One more than
// this still fits an int, which list relies on.
constexpr int MaxTournamentId = 999999999;
// How far past the highest id a new tournament may be numbered (room for
// organisers creating at the same time).
constexpr int MaxIdGap = 100;
// The most stored tournaments one list request looks at: the longest list
// (100) and as many again whose names time has changed since they were stored.
constexpr int MaxExamined = 200;

// Decides whether a write is needed at all. The ids are not compared: both sides are always forms
// of the same tournament.
bool sameStored(const StoredTournament& a, const StoredTournament& b) {
  return a.record == b.record && a.bracket == b.bracket && a.passwordHash == b.passwordHash && a.extra == b.extra;
}

// The name part of a nick as the client lists it: a leading mark ("@", "$",
// "!", never part of a name) and the rating go.
std::string nameOfNick(std::string_view nick) {
  while (!nick.empty() && (nick.front() == '@' || nick.front() == '$' || nick.front() == '!')) nick.remove_prefix(1);
  // "@abc^1520" becomes "abc". Without "^" the count is npos and the whole rest is the name.
  return std::string(nick.substr(0, nick.find('^')));
}

// Games played (won + lost) and the organiser permission of a player record.
struct Standing {
  // Also the rating standingOf falls back to when the field of the record cannot be read.
  int rating = 1500;
  int gamesPlayed = 0;
  std::string organiserPermission;
};

// Reads the few fields the tournament rules need from a player's record. What cannot be read falls
// back to a default instead of failing: rating 1500, no games, no permission.
Standing standingOf(const StoredPlayer& player) {
  Standing standing;
  const std::string rating = fieldOf(player.record, FieldSeparator, 1);
  standing.rating = parseNumber(&rating, 0, 99999).value_or(1500);
  const std::string wonLost = fieldOf(player.record, FieldSeparator, 2);
  const auto dash = wonLost.find('-');
  if (dash != std::string::npos) {
    const std::string won = wonLost.substr(0, dash);
    const std::string lost = wonLost.substr(dash + 1);
    // "12-5" gives 17 games; a half that cannot be read counts as 0. Each half is at most
    // 999999999, so the sum stays within int.
    standing.gamesPlayed = parseNumber(&won, 0, MaxTournamentId).value_or(0) +
                           parseNumber(&lost, 0, MaxTournamentId).value_or(0);
  }
  standing.organiserPermission = fieldOf(player.record, FieldSeparator, FieldOrganiserPermission);
  return standing;
}

// Tests a rating against a filter such as "1400-1600", both ends included. A missing end is open:
// "1400-" sets only a lower bound and "-1600" only an upper one. A filter without a dash lets
// everybody in.
bool withinFilter(std::string_view filter, int rating) {
  const auto dash = filter.find('-');
  if (dash == std::string_view::npos) return true;
  const std::string low(filter.substr(0, dash));
  const std::string high(filter.substr(dash + 1));
  return rating >= parseNumber(&low, 0, 99999).value_or(0) && rating <= parseNumber(&high, 0, 99999).value_or(99999);
}

// The state of one request. Operations that use actor_ or standing_ must be reached through write,
// which fills both after the password has been verified.
class Script {
 public:
  Script(Game game, const ServiceConfig& config, const ServicePorts& ports, const QueryParams& query,
         const Authenticator& authenticate)
      : game_(game), config_(config), ports_(ports), query_(query), authenticate_(authenticate) {}

  HttpReply run() {
    const std::string* operation = query_.find("a");
    if (operation == nullptr) return malformed();
    const std::string& a = *operation;
    if (a == "pateikti") return list();
    if (a == "rd" || a == "rn") return details(a == "rd");
    if (a == "laikas") return text(tournaments::dashedTime(now()));
    // Operations that change something share one entrance, so that none can skip the check and the
    // password. A new one has to be named here and handled in write or organiserWrite.
    if (a == "n" || a == "w" || a == "reg" || a == "join" || a == "delteam" || a == "delplayer" || a == "start" ||
        a == "t" || a == "pravesti" || a == "rasytirez" || a == "report" || a == "rasytiparametra" ||
        a == "keistakt") {
      return write(a);
    }
    return malformed();
  }

 private:
  std::int64_t now() const { return ports_.clock.localSeconds(); }

  // The tournament as it stands now (time-driven changes applied and stored).
  std::optional<Tournament> current(int id) {
    const auto stored = ports_.tournaments.findTournament(game_, id);
    if (!stored) return std::nullopt;
    return current(*stored);
  }
  std::optional<Tournament> current(const StoredTournament& stored) {
    const int id = stored.id;
    Tournament tournament = tournaments::loadTournament(stored);
    tournaments::advance(tournament, now(), ports_.random);
    // Usually nothing has changed, and the read ends without a transaction.
    if (sameStored(tournaments::storeTournament(tournament), stored)) return tournament;
    // Time changed it: apply that for good, in a transaction of its own.
    std::optional<Tournament> result;
    // The copy advanced above is thrown away and the work done again on what the store holds now,
    // since another request may have written in between and random draws may differ. The caller
    // gets the version that was stored, or nothing if the tournament is gone.
    change(id, [&](Tournament& t) {
      result = t;
      return code::Ok;
    });
    return result;
  }

  // Runs op over the stored tournament in one transaction, time applied
  // before and after; PR1 when there is no such tournament.
  template <class Op>
  std::string change(int id, Op op) {
    // Stays as it is when the callback finds no tournament, which makes "missing" the default
    // answer.
    std::string outcome(code::Missing);
    ports_.tournaments.updateTournament(game_, id, [&](std::optional<StoredTournament>& stored) {
      if (!stored) return TournamentStore::Outcome::unchanged;
      Tournament t = tournaments::loadTournament(*stored);
      tournaments::advance(t, now(), ports_.random);
      // The result is copied into a string because it is used after the callback has returned.
      outcome = std::string(op(t));
      // The marker is for this function only: it asks for the removal, and the client is told Ok.
      if (outcome == Removed) {
        outcome = code::Ok;
        return TournamentStore::Outcome::removed;
      }
      // The operation may have made a further step due at once, which would otherwise wait for the
      // next request. Changes made by time are saved even if the operation itself refused.
      tournaments::advance(t, now(), ports_.random);
      StoredTournament after = tournaments::storeTournament(t);
      if (sameStored(after, *stored)) return TournamentStore::Outcome::unchanged;
      *stored = std::move(after);
      return TournamentStore::Outcome::written;
    });
    return outcome;
  }

  static std::string entryText(const Tournament& t) {
    const StoredTournament stored = tournaments::storeTournament(t);
    return stored.bracket + "|" + stored.record;
  }

  // Lists tournaments as id|bracket|record, each closed by "*". "nr1" picks the kind: absent or
  // empty for the newest, "1" for one id, "19" for an organiser's name, "0" for a participant's.
  // No hit is an empty body, not an error.
  HttpReply list() {
    int count = 10;
    if (const std::string* nr = query_.find("nr")) {
      const auto parsed = parseNumber(nr, 1, 100);
      if (!parsed) return malformed();
      count = *parsed;
    }
    const std::string* kindText = query_.find("nr1");
    const std::string kind = kindText != nullptr ? *kindText : std::string();
    if (kind != "" && kind != "1" && kind != "19" && kind != "0") return malformed();
    // The client sends a typed blank as "_"; ids and names never hold a
    // blank, so the phrase is compared as it came.
    const std::string phrase = query_.find("i") != nullptr ? *query_.find("i") : std::string();
    std::string body;
    const auto add = [&](const Tournament& tournament) {
      body += std::to_string(tournament.id) + "|" + entryText(tournament) + "*";
    };
    if (kind == "1") {
      const auto id = parseNumber(&phrase, 1, MaxTournamentId);
      // The phrase must be the id exactly as it is written: "007" parses as 7 but is not its text,
      // so it finds nothing.
      const auto tournament = id && std::to_string(*id) == phrase ? current(*id) : std::nullopt;
      if (tournament) add(*tournament);
      return text(body);
    }
    // A name search (an empty one finds nothing) goes through the store's
    // index of names; the list of all takes the newest. What the index names
    // is checked again on the tournament as it stands now: time may have
    // dropped a participant out. However many such there are, one request
    // looks at no more than MaxExamined tournaments.
    if (kind != "" && (phrase.empty() || phrase.find('^') != std::string::npos)) return text(body);
    const std::string key = nameKey(phrase);
    const auto role = kind == "19" ? TournamentStore::NameRole::organiser : TournamentStore::NameRole::participant;
    // An upper limit that is itself left out. Starting one above the largest id lets the first
    // batch include that id as well.
    int below = MaxTournamentId + 1;
    int examined = 0;
    while (count > 0 && examined < MaxExamined) {
      // Asks only for what is still wanted. With 10 wanted and 3 of the first 10 dropped by the
      // search test, the next batch is 3. Near the end, the rest of MaxExamined is the tighter
      // limit.
      const int batch = std::min(count, MaxExamined - examined);
      const auto candidates = kind.empty() ? ports_.tournaments.newestTournaments(game_, below, batch)
                                           : ports_.tournaments.tournamentsNamed(game_, role, key, below, batch);
      for (const StoredTournament& stored : candidates) {
        ++examined;
        // Set before the candidate is tested, so that a dropped one is not fetched again and each
        // batch goes on below the last id seen.
        below = stored.id;
        const auto tournament = current(stored);
        if (!tournament || !tournaments::matchesSearch(*tournament, kind, phrase)) continue;
        add(*tournament);
        --count;
      }
      // Fewer than asked for means the store has no more below this id, so another round would
      // find nothing.
      if (static_cast<int>(candidates.size()) < batch) break;
    }
    return text(body);
  }

  // "rd" sends bracket and record, "rn" the record alone. An id that is no number or out of range
  // reads as a missing tournament; only an absent parameter is malformed.
  HttpReply details(bool withBracket) {
    const std::string* idText = query_.find("l");
    if (idText == nullptr) return malformed();
    const auto id = parseNumber(idText, 1, MaxTournamentId);
    const auto tournament = id ? current(*id) : std::nullopt;
    if (!tournament) return text(code::Missing);
    if (withBracket) return text(entryText(*tournament));
    return text(tournaments::storeTournament(*tournament).record);
  }

  HttpReply write(const std::string& a) {
    const std::string* user = query_.find("user");
    const std::string* password = query_.find("pw");
    const std::string* idText = query_.find("l");
    if (user == nullptr || password == nullptr || idText == nullptr) return malformed();
    // Only "w" carries a record, and only then is it part of the check. For other operations "i"
    // may hold a score or a value, which the check does not cover.
    const std::string* record = a == "w" ? query_.find("i") : nullptr;
    if (a == "w" && record == nullptr) return malformed();
    const std::string* crc = query_.find("crc");
    const auto sent = crc != nullptr ? web::parseRequestCheck(*crc) : std::nullopt;
    if (!sent || *sent != web::requestCheck(*user, *password, record != nullptr ? *record : std::string_view{})) {
      return text(reply::BadCheck);
    }
    auto auth = authenticate_(*user, *password);
    if (!auth.player) {
      // An unknown player is a failed login too; "PR1" would read as "no such tournament".
      return auth.refusal.body == reply::NoRecord ? text(reply::WrongPassword) : auth.refusal;
    }
    const auto id = parseNumber(idText, 1, MaxTournamentId);
    if (!id) return text(code::Missing);
    standing_ = standingOf(*auth.player);
    // The name comes from the stored player and not from the query, so the tournament gets it in
    // its registered spelling.
    actor_ = tournaments::Participant{auth.player->name, standing_.rating};

    if (a == "n") return create(*id);
    if (a == "w") return writeRecord(*id, *record);
    if (a == "reg" || a == "join") return registration(*id, a == "reg");
    if (a == "delteam") {
      const std::string* team = query_.find("kom");
      if (team == nullptr) return malformed();
      return text(change(*id, [&](Tournament& t) { return tournaments::deleteTeam(t, actor_.name, *team); }));
    }
    if (a == "delplayer") {
      const std::string* team = query_.find("kom");
      const std::string* player = query_.find("zaid");
      if (team == nullptr && player == nullptr) return malformed();
      // Without "zaid" the player to take out is the one signed in. Whether the actor may remove
      // somebody else is for tournaments::deletePlayer, which gets both names.
      const std::string name = player != nullptr ? nameOfNick(*player) : actor_.name;
      const std::string teamId = team != nullptr ? *team : std::string();
      return text(change(*id, [&](Tournament& t) { return tournaments::deletePlayer(t, actor_.name, teamId, name); }));
    }
    if (a == "report") {
      const std::string* winner = query_.find("zaid1");
      const std::string* loser = query_.find("zaid2");
      if (winner == nullptr || loser == nullptr) return malformed();
      return text(change(*id, [&](Tournament& t) {
        return tournaments::reportWin(t, actor_.name, nameOfNick(*winner), nameOfNick(*loser), now(), ports_.random);
      }));
    }
    if (a == "keistakt") {
      const std::string* player = query_.find("zaid");
      const auto points = parseNumber(query_.find("papakt"), 0, MaxTournamentId);
      if (player == nullptr || !points) return malformed();
      // Players report activity for themselves only. Names are compared by key, so a nick with
      // mark and rating still matches its player.
      if (nameKey(nameOfNick(*player)) != nameKey(actor_.name)) return text(code::Forbidden);
      return text(change(*id, [&](Tournament& t) { return tournaments::addActivity(t, actor_.name, *points, now()); }));
    }
    return organiserWrite(*id, a);
  }

  // The operations only the organiser may do.
  HttpReply organiserWrite(int id, const std::string& a) {
    // Parameters are read and refused here, before any transaction; op only holds the change
    // itself. The captured pointers lead into the query, which outlives the call to change below.
    std::function<std::string_view(Tournament&)> op;
    if (a == "start") {
      op = [this](Tournament& t) { return tournaments::startTournament(t, now(), ports_.random); };
    } else if (a == "t") {
      op = [&](Tournament&) { return Removed; };
    } else if (a == "pravesti") {
      const std::string* team = query_.find("kom");
      const auto round = parseNumber(query_.find("nr"), 0, 99);
      if (team == nullptr || !round) return malformed();
      op = [this, team, round = *round](Tournament& t) {
        return tournaments::leadTeam(t, *team, round, now(), ports_.random);
      };
    } else if (a == "rasytirez") {
      const std::string* player = query_.find("zaid");
      const auto position = parseNumber(query_.find("priesas"), 1, 9);
      const auto round = parseNumber(query_.find("nr"), 0, 99);
      const std::string* score = query_.find("i");
      if (player == nullptr || !position || !round || score == nullptr) return malformed();
      const auto dash = score->find('-');
      // "3-2" gives 3 wins and 2 losses, one digit each. Without a dash the second half is empty,
      // and in "3-2-1" it is "2-1"; neither parses, so both answer BadRecord.
      const std::string won = score->substr(0, dash);
      const std::string lost = dash == std::string::npos ? std::string() : score->substr(dash + 1);
      const auto wins = parseNumber(&won, 0, 9);
      const auto losses = parseNumber(&lost, 0, 9);
      if (!wins || !losses) return text(code::BadRecord);
      op = [this, player, position = *position, round = *round, wins = *wins, losses = *losses](Tournament& t) {
        return tournaments::writeScore(t, nameOfNick(*player), position, round, wins, losses, now(), ports_.random);
      };
    } else if (a == "rasytiparametra") {
      const std::string* value = query_.find("i");
      const auto field = parseNumber(query_.find("nr"), 1, 99);
      if (value == nullptr || !field) return malformed();
      op = [value, field = *field](Tournament& t) { return tournaments::setParameter(t, field, *value); };
    } else {
      return malformed();
    }
    return text(change(id, [&](Tournament& t) -> std::string_view {
      // Asked inside the transaction about the tournament being changed, so the answer cannot go
      // stale before op runs.
      if (!tournaments::isOrganiser(t, actor_.name)) return code::Forbidden;
      return op(t);
    }));
  }

  // Stores a new tournament under the id the client chose. The id may lie at most MaxIdGap above
  // the highest one: with 40 as the highest, 140 is accepted and 141 is not.
  HttpReply create(int id) {
    const std::string* password = query_.find("p");
    if (password == nullptr) return malformed();
    // Permission "2" bars the player however many games were played, "1" allows it without any,
    // and any other value leaves it to the number of games.
    if (standing_.organiserPermission == "2") return text(code::Forbidden);
    if (standing_.organiserPermission != "1" &&
        standing_.gamesPlayed < config_.game(game_).tournamentOrganiseGames) {
      return text(code::Forbidden);
    }
    // Ids follow each other: one far ahead would leave the next-id reply
    // pointing past the ids the service accepts.
    if (id > ports_.tournaments.highestTournamentId(game_) + MaxIdGap) return text(code::Two);
    std::string hash;
    // With no password wanted the hash stays empty, which passwordMatches reads as open to all.
    // The PasswordHidden text cannot be chosen as a password, because writeRecord takes it as a
    // marker and never hashes it.
    if (*password != trn::NoPassword) {
      if (!tournaments::isValidTournamentPassword(*password) || *password == trn::PasswordHidden) {
        return text(reply::BadPassword);
      }
      auto hashed = ports_.passwords.hashPassword(*password);
      if (!hashed) return text(reply::Internal, 503);
      hash = std::move(*hashed);
    }
    // Stays the answer when the id is already taken. The transaction then leaves the stored
    // tournament alone, so of two organisers creating the same id the first one keeps it.
    std::string_view outcome = code::Two;
    ports_.tournaments.updateTournament(game_, id, [&](std::optional<StoredTournament>& stored) {
      if (stored) return TournamentStore::Outcome::unchanged;
      stored = tournaments::storeTournament(tournaments::newTournament(id, actor_, hash, now()));
      outcome = code::Ok;
      return TournamentStore::Outcome::written;
    });
    return text(outcome);
  }

  HttpReply writeRecord(int id, const std::string& recordText) {
    const trn::TournamentRecord incoming = trn::TournamentRecord::parse(recordText);
    if (tournaments::recordProblem(incoming)) return text(code::BadRecord);
    // Stays empty both for "no password" and for the hidden marker; tournaments::writeRecord also
    // gets the incoming record and can tell the two apart there.
    std::optional<std::string> hash;
    const std::string& password = incoming.field(trn::field::Password);
    if (password != trn::NoPassword && password != trn::PasswordHidden) {
      hash = ports_.passwords.hashPassword(password);
      if (!hash) return text(reply::Internal, 503);
    }
    return text(change(id, [&](Tournament& t) -> std::string_view {
      if (!tournaments::isOrganiser(t, actor_.name)) return code::Forbidden;
      return tournaments::writeRecord(t, incoming, hash);
    }));
  }

  // Checks a password against a stored hash (none: anything goes); slow, so
  // never inside a transaction.
  bool passwordMatches(std::string_view key, const std::string* password, const std::string& hash) const {
    if (hash.empty()) return true;
    // A missing, empty or over-long password cannot match a stored hash, so it is refused without
    // the cost of a verification.
    if (password == nullptr || *password == trn::NoPassword || password->empty() ||
        password->size() > MaxPasswordLength) {
      return false;
    }
    return ports_.passwords.verifyPassword(key, *password, hash, false);
  }

  // Enters the signed-in player with a new team ("reg") or into an existing one ("join"). The work
  // has two halves: passwords are checked against a snapshot first, then a transaction repeats
  // whatever may have changed since.
  HttpReply registration(int id, bool newTeam) {
    const std::string* player = query_.find("zaid");
    const std::string* team = query_.find("kom");
    const std::string* teamPassword = query_.find("pass");
    if (player == nullptr || team == nullptr) return malformed();
    if (nameKey(nameOfNick(*player)) != nameKey(actor_.name)) return text(code::Forbidden);
    if (standing_.gamesPlayed < config_.game(game_).tournamentJoinGames) return text(code::Forbidden);
    // The snapshot for the slow checks. Its hashes are kept, so that the transaction can tell
    // whether they still hold.
    const auto before = current(id);
    if (!before) return text(code::Missing);
    const std::string key = "trn:" + std::to_string(id);
    const std::string tournamentHash = before->passwordHash;
    if (!passwordMatches(key, query_.find("tp"), tournamentHash)) return text(code::WrongTournamentPassword);

    std::string newTeamHash;
    std::string knownTeamHash;
    bool teamMatches = true;
    if (newTeam) {
      // The team password is optional. Left out, the hash stays empty and the team is open, by the
      // same rule as for a tournament.
      if (teamPassword != nullptr && *teamPassword != trn::NoPassword && !teamPassword->empty()) {
        if (!tournaments::isValidTournamentPassword(*teamPassword)) return text(reply::BadPassword);
        auto hashed = ports_.passwords.hashPassword(*teamPassword);
        if (!hashed) return text(reply::Internal, 503);
        newTeamHash = std::move(*hashed);
      }
    } else {
      knownTeamHash = tournaments::teamPasswordHash(*before, *team);
      // A mismatch is not answered here but carried into the transaction, where joinTeam gets it
      // together with the team as it stands then.
      teamMatches = passwordMatches(key + ":" + *team, teamPassword, knownTeamHash);
    }
    return text(change(id, [&](Tournament& t) -> std::string_view {
      // The passwords were checked against what was stored then.
      if (t.passwordHash != tournamentHash) return code::WrongTournamentPassword;
      if (!withinFilter(t.record.field(trn::field::RatingFilter), actor_.rating)) return code::RatingFilter;
      if (newTeam) return tournaments::registerTeam(t, actor_, *team, newTeamHash);
      // If the team's password changed after the snapshot, the hashes differ and the match no
      // longer counts, even though the password was right a moment ago. Comparing two hash texts
      // is cheap enough for a transaction.
      const bool matches = teamMatches && tournaments::teamPasswordHash(t, *team) == knownTeamHash;
      return tournaments::joinTeam(t, actor_, *team, matches);
    }));
  }

  // Passed from an operation to change and never sent to a client. It must differ from every reply
  // code, or that reply would delete the tournament.
  static constexpr std::string_view Removed = "removed";

  Game game_;
  // References are enough here and below: a Script is used up before tournamentScript returns, and
  // its arguments live that long.
  const ServiceConfig& config_;
  const ServicePorts& ports_;
  const QueryParams& query_;
  const Authenticator& authenticate_;
  tournaments::Participant actor_;
  Standing standing_;
};

}  // namespace

// Operations that write come as GET too, with everything in the query, so other methods are
// refused before the script starts.
HttpReply tournamentScript(Game game, const ServiceConfig& config, const ServicePorts& ports,
                           const HttpRequest& request, const QueryParams& query, const Authenticator& authenticate) {
  if (request.method != "GET" && request.method != "HEAD") return malformed();
  Script script(game, config, ports, query, authenticate);
  return script.run();
}

// Gives the id a new tournament should use. Nothing is reserved: two organisers asking at the same
// time get the same number, and create then turns the later one away.
HttpReply tournamentIdScript(Game game, const ServicePorts& ports, const HttpRequest& request) {
  if (request.method != "GET" && request.method != "HEAD") return malformed();
  return text(std::to_string(ports.tournaments.highestTournamentId(game) + 1));
}

}  // namespace qv::service
