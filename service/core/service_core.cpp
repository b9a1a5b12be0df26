/*
 * Turns one HTTP request into one reply. ServiceCore::handle calls route, which bounds the body,
 * parses target and query, and matches the path segments to a script, a photo, a page or the
 * program download. The scripts live in Handler, built per request over references to the request,
 * its query and a copy of the ports whose password vault is a guard tied to the client address.
 * Its signed writes go from cheap checks to the password and only then to the stores. Exceptions
 * thrown by storage or the guard pass through the handlers, which undo their own files first, and
 * become replies in handle.
 */
#include "core/service_core.h"

#include <charconv>
#include <optional>
#include <unordered_set>
#include <vector>

#include "core/help_pages.h"
#include "core/player_record.h"
#include "core/query.h"
#include "core/tournament_script.h"
#include "web/request_check.h"

namespace qv::service {
namespace {

// Status stays 200 unless given, so refusals such as NoRecord or WrongPassword reach the client as
// an ordinary reply whose body is the code. The content type is left at the default of HttpReply.
HttpReply text(std::string_view body, int status = 200) {
  HttpReply reply;
  reply.status = status;
  reply.body = std::string(body);
  return reply;
}

HttpReply malformed() { return text(reply::Malformed, 400); }
HttpReply notFound() { return text(reply::NotFound, 404); }

HttpReply html(std::string_view page) {
  HttpReply reply;
  reply.contentType = "text/html; charset=utf-8";
  reply.body = std::string(page);
  return reply;
}

// The "crc" of a write must be present, well-formed and equal to the check
// over the parts the request carries.
bool checkMatches(const std::string* crc, std::string_view name, std::string_view password,
                  std::string_view record = {}) {
  if (crc == nullptr) return false;
  // A check that does not parse comes back empty and fails here just like a wrong one. The record
  // defaults to an empty view, so callers that send no record compute the check over name and
  // password alone.
  const auto sent = web::parseRequestCheck(*crc);
  return sent && *sent == web::requestCheck(name, password, record);
}

// Reads a whole decimal number or nothing. Nine characters at most keep the value within int
// (999999999 is below 2147483647). The end pointer must reach the end of the text: for "1.2"
// from_chars stops at the dot, so the version is refused rather than read as 1.
std::optional<int> parseVersion(std::string_view text) {
  int value = 0;
  if (text.empty() || text.size() > 9) return std::nullopt;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Cuts a path at its slashes into views of the caller's text, which must outlive the result. "a/b"
// gives "a" and "b", "a//b" keeps an empty segment in the middle, and "a/" gives only "a", because
// nothing is left after the last slash. An empty path gives no segments.
std::vector<std::string_view> splitPath(std::string_view path) {
  std::vector<std::string_view> segments;
  while (!path.empty()) {
    const std::size_t slash = path.find('/');
    // Without a slash the count is npos, which substr takes as the whole rest.
    segments.push_back(path.substr(0, slash));
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
  }
  return segments;
}

// The logic of one request, with the parsed query at hand.
class Handler {
 public:
  Handler(const ServiceConfig& config, const ServicePorts& ports, GuardedPasswords& passwords,
          PhotoLimits& photoLimits, const HttpRequest& request, const QueryParams& query)
      : config_(config),
        ports_(ports),
        passwords_(passwords),
        photoLimits_(photoLimits),
        request_(request),
        query_(query) {}

  // Picks the player operation from "a"; reads and writes alike arrive as GET with their values in
  // the query, so POST is refused for all of them. An unknown letter is malformed, not ignored.
  HttpReply playerScript(Game game) const {
    if (request_.method != "GET" && request_.method != "HEAD") return malformed();
    const std::string* operation = query_.find("a");
    if (operation == nullptr) return malformed();
    if (*operation == "c") return login(game);
    if (*operation == "r") return readRecord(game);
    if (*operation == "n") return registerPlayer(game);
    if (*operation == "w") return writeRecord(game);
    if (*operation == "t") return deletePlayer(game);
    return malformed();
  }

  // Stores ("rasyti") or deletes ("trinti") the signed-in player's photo. Both share the parameter
  // check, the password and the flag update; only a store needs POST, a file and the quotas. The
  // check covers name and password, not the bytes of the file.
  HttpReply photoScript(Game game) const {
    const std::string* operation = query_.find("a");
    const std::string* name = query_.find("user");
    const std::string* password = query_.find("p");
    if (operation == nullptr || name == nullptr || password == nullptr) return malformed();
    const bool store = *operation == "rasyti";
    if (!store && *operation != "trinti") return malformed();
    if (store && request_.method != "POST") return malformed();
    if (!checkMatches(query_.find("crc"), *name, *password)) return text(reply::BadCheck);

    // Stays empty for a deletion. For a store it views the bytes held in the request's form parts,
    // which live until the reply is made, so the photo is not copied here.
    std::string_view jpeg;
    if (store) {
      const auto file = uploadedFile();
      if (!file) return text(reply::BadFile);
      if (file->size() < PhotoMinBytes || file->size() > PhotoMaxBytes) return text(reply::TooLarge);
      // Only JPEG streams are kept: the files are served as image/jpeg.
      if (file->substr(0, 3) != std::string_view("\xFF\xD8\xFF", 3)) return text(reply::BadFile);
      jpeg = *file;
    }
    // A store counts against its address before the password is checked and
    // against the player's own quota after, so nobody else can use that up;
    // a refused request gives back what it took.
    const std::string gameTag = game == Game::pool ? "pool/" : "snooker/";
    std::optional<WindowedLimit::Reservation> byAddress;
    if (store) {
      // The reservation is kept so that exactly this one can be handed back if the password or the
      // player's quota refuses the request later.
      byAddress = photoLimits_.perAddress.reserve(gameTag + request_.clientAddress, ports_.clock.now());
      if (!byAddress) return text(reply::TooManyFailures, 429);
    }
    const auto [player, refusal] = authenticate(game, *name, *password, true);
    if (!player) {
      if (byAddress) photoLimits_.perAddress.giveBack(*byAddress);
      return refusal;
    }
    const std::string key = nameKey(*name);
    // Reached only with a verified password. When this quota is spent, the address gets its
    // reservation back; byAddress is set here because store is true.
    if (store && !photoLimits_.perName.reserve(gameTag + key, ports_.clock.now())) {
      photoLimits_.perAddress.giveBack(*byAddress);
      return text(reply::TooManyFailures, 429);
    }
    // The file changes inside the transaction that finds the player and sets
    // its flag, so it is ordered against the player's deletion: a photo never
    // outlives its player, whatever the interleaving.
    if (!store) {
      const bool exists = setPhotoFlag(game, key, false, [&] { ports_.files.deletePhoto(game, key); });
      return text(exists ? reply::Ok : reply::NoRecord);
    }
    // The bytes are written before the transaction starts, so the transaction only has to put the
    // finished file in its place instead of waiting for the whole write.
    const std::string staged = ports_.files.stagePhoto(game, jpeg);
    // Records whether the staged file was moved to its final place. It decides the clean-up on
    // both ways out: once placed there is no staged file left to discard.
    bool placed = false;
    bool exists = false;
    try {
      exists = setPhotoFlag(game, key, true, [&] {
        ports_.files.placePhoto(game, key, staged);
        placed = true;
      });
    } catch (...) {
      // An error before or during placement leaves the staged file behind, so it is dropped here.
      // The rethrown exception gets its reply in handle.
      if (!placed) ports_.files.discardPhoto(game, staged);
      throw;
    }
    // Reached with placed still false when the player was deleted between the password check and
    // the transaction: the callback never ran, so the staged file belongs to nobody.
    if (!placed) ports_.files.discardPhoto(game, staged);
    return text(exists ? reply::Ok : reply::NoRecord);
  }

  // Adds a "t" entry to the journal of an existing player. An invalid name and an unknown one get
  // the same NoRecord, and "t" is the one operation taken.
  HttpReply journal(Game game) const {
    if (request_.method != "GET" && request_.method != "HEAD") return malformed();
    const std::string* operation = query_.find("a");
    const std::string* name = query_.find("l");
    if (operation == nullptr || *operation != "t" || name == nullptr) return malformed();
    if (!isValidPlayerName(*name)) return text(reply::NoRecord);
    const std::string key = nameKey(*name);
    if (!ports_.players.findPlayer(game, key)) return text(reply::NoRecord);
    ports_.players.addJournalEntry(game, key, "t");
    return text(reply::Ok);
  }

  // The uploader is the winner, signed in: its name, password and the check
  // over both and the pair. Quotas per winner and per address bound what one
  // player or one address can put into the archive.
  HttpReply archiveUpload(Game game) const {
    // The refusals run from cheap to costly: parameters, check, names, file size, room in the
    // archive, and only then the password hash and the write.
    if (request_.method != "POST") return malformed();
    const std::string* pair = query_.find("zaide");
    const std::string* user = query_.find("user");
    const std::string* password = query_.find("p");
    if (pair == nullptr || user == nullptr || password == nullptr) return malformed();
    if (!checkMatches(query_.find("crc"), *user, *password, *pair)) return text(reply::BadCheck);
    if (!isValidPlayerName(*user)) return text(reply::BadName);
    const std::string userKey = nameKey(*user);
    // Names may hold "-" themselves: take the split whose first half is the
    // uploader and at which both halves are registered players of this game.
    std::optional<std::string> loserKey;
    // For uploader "a-b" and pair "a-b-c" the first dash gives winner "a", which is not the
    // uploader, so the loop goes on; the second gives "a-b" and "c", which is taken if both are
    // registered. The loop ends at the first split that fits, and a pair without a dash leaves
    // loserKey empty.
    for (std::size_t dash = pair->find('-'); dash != std::string::npos && !loserKey;
         dash = pair->find('-', dash + 1)) {
      const std::string_view winner = std::string_view(*pair).substr(0, dash);
      const std::string_view loser = std::string_view(*pair).substr(dash + 1);
      if (!isValidPlayerName(winner) || !isValidPlayerName(loser)) continue;
      const std::string key = nameKey(loser);
      // Names are compared by key, as the store finds them, not letter by letter. The second test
      // refuses a game against oneself.
      if (nameKey(winner) != userKey || key == userKey) continue;
      if (ports_.players.findPlayer(game, userKey) && ports_.players.findPlayer(game, key)) loserKey = key;
    }
    if (!loserKey) return text(reply::BadName);
    const auto file = uploadedFile();
    if (!file) return text(reply::BadFile);
    if (file->size() < ArchiveMinBytes || file->size() > ArchiveMaxBytes) return text(reply::TooLarge);
    const ArchiveLimits limits{config_.archiveMaxFiles, config_.archiveUploadsPerName,
                               config_.archiveUploadsPerAddress};
    // Cheap refusals before the password costs a hash; the insert decides.
    if (const auto refusal = archiveRefusal(
            ports_.players.archiveRoom(game, userKey, request_.clientAddress, limits))) {
      return *refusal;
    }
    const auto [player, refusal] = authenticate(game, *user, *password, true);
    if (!player) return refusal;

    // The file is stored before its row, so a row never names a file that was not written. If the
    // process stops between the two steps, the file has no row and removeOrphans can tell it apart
    // at the next start.
    const std::string fileName = ports_.files.storeArchive(game, *file);
    ArchiveOutcome outcome = ArchiveOutcome::full;
    try {
      outcome = ports_.players.addArchiveEntry(game, fileName, userKey, *loserKey, file->size(),
                                               request_.clientAddress, limits);
    } catch (...) {
      // No row was confirmed, so the file must go before the exception moves on; otherwise it
      // would take up space until the next start.
      ports_.files.removeArchive(game, fileName);
      throw;
    }
    // The earlier answer of archiveRoom may be out of date by now, because another upload can take
    // the last place while the password is verified. A refused insert therefore takes its file
    // with it.
    if (const auto refused = archiveRefusal(outcome)) {
      ports_.files.removeArchive(game, fileName);
      return *refused;
    }
    return text(reply::Ok);
  }

  // The client may leave "versija" out, and then versionReply gets an empty version. One that is
  // present but unreadable is malformed, so a garbled number is never mistaken for a missing one.
  HttpReply version() const {
    if (request_.method != "GET" && request_.method != "HEAD") return malformed();
    std::optional<int> clientVersion;
    if (const std::string* sent = query_.find("versija")) {
      clientVersion = parseVersion(*sent);
      if (!clientVersion) return malformed();
    }
    return text(versionReply(config_, clientVersion));
  }

  HttpReply tournaments(Game game) const {
    // The tournament script has no access to the guard logic here, so it gets authenticate as a
    // callback bound to this game. The callback captures this and is used only during the call.
    return tournamentScript(game, config_, ports_, request_, query_, [this, game](std::string_view name,
                                                                                  std::string_view password) {
      auto [player, refusal] = authenticate(game, name, password, true);
      return Authentication{std::move(player), std::move(refusal)};
    });
  }

  HttpReply programSize() const {
    const std::string* unit = query_.find("a");
    if (unit == nullptr || *unit != "baitais") return malformed();
    const auto size = ports_.files.programSize();
    if (!size) return notFound();
    return text(std::to_string(*size));
  }

 private:
  // Either player is set, or refusal holds the reply to send back. With a player present, refusal
  // is a default reply and must not be returned.
  struct Authenticated {
    std::optional<StoredPlayer> player;
    HttpReply refusal;
  };

  // Finds the player and checks the password (the guard counts the attempt
  // first). Empty and over-long passwords are refused before any hashing.
  Authenticated authenticate(Game game, std::string_view name, std::string_view password,
                             bool mayUseRecent) const {
    if (!isValidPlayerName(name)) return {std::nullopt, text(reply::NoRecord)};
    const std::string key = nameKey(name);
    auto player = ports_.players.findPlayer(game, key);
    if (!player) return {std::nullopt, text(reply::NoRecord)};
    if (password.empty() || password.size() > MaxPasswordLength) {
      // No verification runs on this path, so the failed attempt has to be counted by hand;
      // otherwise empty and over-long passwords would cost the address nothing.
      passwords_.countWrong();
      return {std::nullopt, text(reply::WrongPassword)};
    }
    // mayUseRecent lets the vault accept a recently verified password without a full hash. Callers
    // pass false where the full check matters, as login and deletePlayer do.
    if (!passwords_.verifyPassword(key, password, player->passwordHash, mayUseRecent)) {
      return {std::nullopt, text(reply::WrongPassword)};
    }
    return {std::move(player), {}};
  }

  // Turns an archive outcome into the reply that refuses it, or nothing when the upload may go on.
  // It serves both the early look at the room and the final insert, so the two answer alike.
  static std::optional<HttpReply> archiveRefusal(ArchiveOutcome outcome) {
    switch (outcome) {
      case ArchiveOutcome::added:
        return std::nullopt;
      case ArchiveOutcome::full:
        return text(reply::ArchiveFull, 507);
      case ArchiveOutcome::quota:
        return text(reply::TooManyFailures, 429);
    }
    return text(reply::Internal, 500);
  }

  HttpReply login(Game game) const {
    const std::string* name = query_.find("l");
    const std::string* password = query_.find("p");
    if (name == nullptr || password == nullptr) return malformed();
    // A login always verifies in full; it is what lets later writes skip it.
    auto [player, refusal] = authenticate(game, *name, *password, false);
    return player ? text(reply::Ok) : refusal;
  }

  HttpReply readRecord(Game game) const {
    const std::string* name = query_.find("l");
    if (name == nullptr) return malformed();
    if (!isValidPlayerName(*name)) return text(reply::NoRecord);
    const auto player = ports_.players.findPlayer(game, nameKey(*name));
    // The view points into player, which lives to the end of the function, and text copies it into
    // the reply before that.
    return text(player ? std::string_view(player->record) : reply::NoRecord);
  }

  // Creates a player from the record template, with today as registration date. The checks here
  // spare a hash for requests bound to fail, but only createPlayer decides: of two requests for
  // one free name, both can pass findPlayer and just one is created.
  HttpReply registerPlayer(Game game) const {
    const std::string* name = query_.find("l");
    const std::string* password = query_.find("p");
    if (name == nullptr || password == nullptr) return malformed();
    if (!checkMatches(query_.find("crc"), *name, *password)) return text(reply::BadCheck);
    if (!isValidPlayerName(*name)) return text(reply::BadName);
    if (!isValidPassword(*password)) return text(reply::BadPassword);
    const std::string key = nameKey(*name);
    // Every cheap refusal comes before the hash; the create transaction
    // checks the name and the address limit again.
    if (ports_.players.findPlayer(game, key)) return text(reply::NameTaken);
    // The count covers players already there, so equality refuses: with a limit of 3, an address
    // that has 3 players gets no fourth.
    if (ports_.players.playersFrom(game, request_.clientAddress) >=
        static_cast<std::size_t>(config_.registrationsPerAddress)) {
      return text(reply::HostLimit);
    }

    auto hash = passwords_.hashPassword(*password);
    // An empty result means no hash could be made, so nothing is stored and the client gets a 503.
    if (!hash) return text(reply::Internal, 503);
    // Dereferenced without a test: the built-in template must always split into a full record.
    // Whoever changes the template has to keep that true.
    auto fields = *splitRecord(playerRecordTemplate());
    // Field numbers count from 1 and the vector from 0, hence the minus one here and wherever
    // fields are indexed.
    fields[FieldRegistrationDate - 1] = ports_.clock.today();
    const StoredPlayer player{*name, *hash, joinRecord(fields)};
    switch (ports_.players.createPlayer(game, key, player, request_.clientAddress,
                                        config_.registrationsPerAddress)) {
      case CreateOutcome::created:
        // Remembered only after the row exists. With nameTaken the password and hash belong to
        // this request and not to the stored player, so they must not enter the vault under that
        // key.
        ports_.passwords.remember(key, *password, *hash);
        return text(reply::Ok);
      case CreateOutcome::nameTaken:
        return text(reply::NameTaken);
      case CreateOutcome::addressLimit:
        return text(reply::HostLimit);
    }
    return text(reply::Internal, 500);
  }

  // Replaces a player's record with the one sent, except for the fields the service owns. The
  // check covers the record too, so a record altered on the way fails before anything is read from
  // the store.
  HttpReply writeRecord(Game game) const {
    const std::string* name = query_.find("l");
    const std::string* password = query_.find("p");
    const std::string* record = query_.find("i");
    if (name == nullptr || password == nullptr || record == nullptr) return malformed();
    if (!checkMatches(query_.find("crc"), *name, *password, *record)) return text(reply::BadCheck);
    if (recordProblem(*record)) return text(reply::BadRecord);
    const auto [player, refusal] = authenticate(game, *name, *password, true);
    if (!player) return refusal;

    // recordProblem has passed this record above, which is why the split is used without a test.
    auto fields = *splitRecord(*record);
    if (fields[FieldLastGameDate - 1] == DatePlaceholder) fields[FieldLastGameDate - 1] = ports_.clock.today();
    // The callback gets the record as it stands inside the transaction, not the one authenticate
    // read. A photo stored in between has already set its flag there, and that flag is carried
    // over instead of being overwritten.
    const bool written = ports_.players.updateRecord(game, nameKey(*name), [&](const std::string& current) {
      // The registration date, the photo flag and the organiser permission
      // are the service's facts, not the client's.
      if (const auto stored = splitRecord(current)) {
        for (const std::size_t kept : {FieldRegistrationDate, FieldPhotoFlag, FieldOrganiserPermission}) {
          fields[kept - 1] = (*stored)[kept - 1];
        }
      }
      return joinRecord(fields);
    });
    return text(written ? reply::Ok : reply::NoRecord);
  }

  HttpReply deletePlayer(Game game) const {
    const std::string* name = query_.find("l");
    const std::string* password = query_.find("p");
    if (name == nullptr || password == nullptr) return malformed();
    if (!checkMatches(query_.find("crc"), *name, *password)) return text(reply::BadCheck);
    // Deleting is for good: always verify the password in full.
    const auto [player, refusal] = authenticate(game, *name, *password, false);
    if (!player) return refusal;
    const std::string key = nameKey(*name);
    // The photo goes inside the deletion's transaction: one left behind
    // would show up for the next player who registers the name.
    const bool deleted = ports_.players.deletePlayer(game, key, [&] { ports_.files.deletePhoto(game, key); });
    // Runs even if the row was already gone. A remembered password must not outlast its player,
    // because the next one to register the name shares the key.
    ports_.passwords.forget(key);
    return text(deleted ? reply::Ok : reply::NoRecord);
  }

  // Sets the photo flag with fileChange run in the same transaction; false
  // when the player does not exist (fileChange is not run then).
  bool setPhotoFlag(Game game, const std::string& key, bool present, const std::function<void()>& fileChange) const {
    return ports_.players.updateRecord(game, key, [&](const std::string& current) {
      // The file changes before the new flag is returned. If this throws, the callback returns no
      // record, so the flag is not set for a file change that failed.
      fileChange();
      auto fields = splitRecord(current);
      if (!fields) return current;
      (*fields)[FieldPhotoFlag - 1] = present ? "1" : "0";
      return joinRecord(*fields);
    });
  }

  // The bytes of the single "userfile" part, as a view into the request. No such part and two of
  // them both give nothing, which callers answer with BadFile.
  std::optional<std::string_view> uploadedFile() const {
    std::optional<std::string_view> file;
    for (const auto& [partName, bytes] : request_.formParts) {
      if (partName != "userfile") continue;
      if (file) return std::nullopt;  // two files: which one was meant?
      file = bytes;
    }
    return file;
  }

  const ServiceConfig& config_;
  const ServicePorts& ports_;
  // The same object that ports_.passwords refers to, kept under its own type because countWrong is
  // called on it directly.
  GuardedPasswords& passwords_;
  PhotoLimits& photoLimits_;
  const HttpRequest& request_;
  const QueryParams& query_;
};

std::optional<Game> gameOfBase(std::string_view segment) {
  if (segment == "php-pool") return Game::pool;
  if (segment == "php-snooker") return Game::snooker;
  return std::nullopt;
}

}  // namespace

// The configuration is held by reference and must outlive the service. The clean-up runs in the
// body, once the ports it uses are set.
ServiceCore::ServiceCore(const ServiceConfig& config, ServicePorts ports)
    : config_(config),
      ports_(std::move(ports)),
      loginGuard_(config.failedLoginsPerAddress, std::chrono::seconds(config.failedLoginWindowSeconds)),
      photoLimits_{WindowedLimit(config.photoUploadsPerName, std::chrono::hours(24)),
                   WindowedLimit(config.photoUploadsPerAddress, std::chrono::hours(24))} {
  removeOrphans();
}

void ServiceCore::removeOrphans() const {
  for (const Game game : {Game::pool, Game::snooker}) {
    const auto names = ports_.players.archiveFileNames(game);
    // The set holds views of the strings in names, so names must stay alive and unchanged until
    // the pass over this game is done.
    const std::unordered_set<std::string_view> indexed(names.begin(), names.end());
    // The first callback tells which archive files still have a row. The second gives the key a
    // photo belongs under: the same key when its player exists, the current key when only the
    // older form matches, or nothing when no player is left.
    ports_.files.removeOrphans(
        game, [&](std::string_view fileName) { return indexed.contains(fileName); },
        [&](std::string_view key) -> std::optional<std::string> {
          if (ports_.players.findPlayer(game, key)) return std::string(key);
          // A key made by an older rule: the player now lives under the current one.
          if (!isValidPlayerName(key)) return std::nullopt;
          std::string current = nameKey(key);
          if (current != key && ports_.players.findPlayer(game, current)) return current;
          return std::nullopt;
        });
  }
}

HttpReply ServiceCore::handle(const HttpRequest& request) const {
  try {
    // The two specific types are caught before std::exception, so overload and too many attempts
    // keep their own status and are not reported as internal failures.
    return route(request);
  } catch (const Overloaded&) {
    return text(reply::Overloaded, 503);
  } catch (const TooManyAttempts&) {
    return text(reply::TooManyFailures, 429);
  } catch (const std::exception& error) {
    // The port may be left unset. Calling an empty std::function throws, and from inside this
    // handler that exception would escape handle.
    if (ports_.reportError) ports_.reportError(error.what());
    return text(reply::Internal, 500);
  }
}

HttpReply ServiceCore::route(const HttpRequest& request) const {
  // Raw body and form parts are added up, so the limit of 98304 bytes holds for both together. It
  // is tested before any parsing.
  std::size_t bodyBytes = request.body.size();
  for (const auto& part : request.formParts) bodyBytes += part.second.size();
  if (bodyBytes > MaxBodyBytes) return text(reply::TooLarge, 413);
  const bool readOnly = request.method == "GET" || request.method == "HEAD";
  if (!readOnly && request.method != "POST") return text(reply::Malformed, 405);
  const auto target = parseRequestTarget(request.target);
  if (!target) return malformed();
  const auto query = parseQuery(target->query);
  if (!query) return malformed();
  // Every hash and verification this request makes goes through the guard
  // of its client address, also those of the tournament script.
  GuardedPasswords passwords(ports_.passwords, loginGuard_, ports_.clock, request.clientAddress);
  // Same stores, clock and random source as ports_, with only the vault swapped for the guarded
  // one. Script code must be given this copy, since ports_ would bypass the count of failed
  // attempts.
  const ServicePorts ports{ports_.players, ports_.files,  passwords,         ports_.clock,
                           ports_.tournaments, ports_.random, ports_.reportError};
  const Handler handler(config_, ports, passwords, photoLimits_, request, *query);
  const auto segments = splitPath(target->path);
  // Pages at the root: no segment asks for the default page, one segment for a named one. If
  // homePage knows none, the request falls through to the routes below.
  if (segments.size() <= 1 && readOnly) {
    if (const auto page = homePage(segments.empty() ? std::string_view{} : segments[0])) return html(*page);
  }
  if (segments.empty()) return notFound();

  if (const auto game = gameOfBase(segments[0])) {
    if (segments.size() == 3 && segments[1] == "php") {
      if (segments[2] == "pool.php") return handler.playerScript(*game);
      if (segments[2] == "nustatymai0.php" || segments[2] == "nustatymai1.php") {
        // The settings come from the configuration alone, so only reads are taken; the digit in
        // the script name picks variant 0 or 1.
        if (!readOnly) return malformed();
        return text(settingsReply(config_.game(*game), segments[2] == "nustatymai1.php" ? 1 : 0));
      }
      if (segments[2] == "zurnalas.php") return handler.journal(*game);
      if (segments[2] == "trn.php") return handler.tournaments(*game);
      if (segments[2] == "trnid.php") return tournamentIdScript(*game, ports, request);
    }
    if (segments.size() == 2 && segments[1] == "upload.php") return handler.archiveUpload(*game);
    if (segments.size() == 3 && segments[1] == "foto") {
      if (segments[2] == "uploadfoto.php") return handler.photoScript(*game);
      std::string_view file = segments[2];
      // The length test leaves at least one character for the name: "abc.jpg" asks for "abc",
      // while ".jpg" alone is not found. The name is turned into its key, the form under which
      // photoScript stored the file.
      if (readOnly && file.size() > 4 && file.substr(file.size() - 4) == ".jpg") {
        file.remove_suffix(4);
        if (!isValidPlayerName(file)) return notFound();
        auto photo = ports.files.readPhoto(*game, nameKey(file));
        if (!photo) return notFound();
        HttpReply reply;
        reply.contentType = "image/jpeg";
        reply.body = std::move(*photo);
        return reply;
      }
    }
    return notFound();
  }
  // The paths below only serve data. POST is meant for the scripts under a game's base, which have
  // all returned by now.
  if (!readOnly) return malformed();
  if (segments[0] == "bendras" && segments.size() == 2) {
    if (segments[1] == "versija.php") return handler.version();
    if (segments[1] == "Quorvanta.exe") {
      auto program = ports_.files.openProgramFile();
      if (!program) return notFound();
      HttpReply reply;
      reply.contentType = "application/octet-stream";
      // Handed over as a stream, so the program is not loaded into memory for each download; the
      // signature further down goes into the body.
      reply.stream = std::move(*program);
      return reply;
    }
    if (segments[1] == "Quorvanta.exe.sig") {
      auto signature = ports_.files.readProgramSignature();
      if (!signature) return notFound();
      HttpReply reply;
      reply.contentType = "application/octet-stream";
      reply.body = std::move(*signature);
      return reply;
    }
  }
  if (segments[0] == "html" && segments.size() == 2) {
    if (segments[1] == "exedydis.php") return handler.programSize();
    if (const auto page = helpPage(segments[1])) return html(*page);
  }
  return notFound();
}

}  // namespace qv::service
