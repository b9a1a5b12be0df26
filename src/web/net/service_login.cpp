/*
 * Registers a player or logs one in by sending GET requests one after another through the caller's
 * HttpClient. Both functions check the entries locally before anything is sent, and the first
 * failed step ends the sequence with an English text. Two requests cannot fail the whole: the
 * journal notification after registering and the settings fetch after login. The replies are
 * judged by the helpers for player records and reply texts, so this code mainly fixes the order of
 * steps.
 */
#include "web/net/service_login.h"

#include "text/messages.h"
#include "web/net/http_client.h"
#include "web/player_record.h"
#include "web/reply_text.h"
#include "web/request_forms.h"

namespace qv::web {
namespace {

constexpr int EnglishCode = 1;

std::string messageText(int index) { return text::messageIn(text::Language::English, index); }

// The failure of one request: the service's own refusal explained, else the
// HTTP problem with what was asked.
std::string requestFailure(const HttpClient::Result& result, const char* what) {
  if (const std::optional<int> refusal = refusalMessage(result.body)) return messageText(*refusal);
  std::string text = std::string(what) + ": no answer from the web service";
  // Status 0 adds no suffix; status 404 during login gives "login: no answer from the web service
  // (HTTP 404)".
  if (result.status != 0) text += " (HTTP " + std::to_string(result.status) + ")";
  return text;
}

}  // namespace

std::optional<std::string> registerPlayer(HttpClient& http, const ServiceUrls& urls, const std::string& name,
                                          const std::string& password) {
  // The password stands in for its own repetition, so the check for differing passwords can never
  // fail here.
  if (const std::optional<int> message = registrationCheckMessage(name, password, password))
    return messageText(*message);
  const HttpClient::Result reply = http.get(urls.playerScript + registerQuery(name, password));
  if (!reply.succeeded) return requestFailure(reply, "registration");
  switch (classifyRegistrationReply(reply.body)) {
    case RegistrationReply::HostKnown:
      return messageText(MsgRegisteredBefore);
    case RegistrationReply::Refused:
      return refusalMessage(reply.body) ? messageText(*refusalMessage(reply.body)) : messageText(MsgNameTaken);
    case RegistrationReply::Accepted:
      break;
  }
  // Reached only through Accepted, since the other cases return from the switch.
  const HttpClient::Result written = http.get(urls.playerScript + writeQuery(name, password, playerRecordTemplate()));
  if (!written.succeeded) return requestFailure(written, "new player record");
  // At most 40 bytes of the reply are quoted, which keeps a long error page out of the message; a
  // shorter body is quoted whole.
  if (written.body != ReplySuccess) return "new player record: refused (" + written.body.substr(0, 40) + ")";
  // The journal's answer is ignored, as in the dialog.
  http.get(urls.journal(name));
  return std::nullopt;
}

LoginResult loginPlayer(HttpClient& http, const ServiceUrls& urls, const std::string& name,
                        const std::string& password) {
  LoginResult result;
  result.name = name;
  if (const std::optional<int> message = loginCheckMessage(name, password)) {
    result.error = messageText(*message);
    return result;
  }
  const HttpClient::Result login = http.get(urls.playerScript + loginQuery(name, password));
  if (!login.succeeded) {
    result.error = requestFailure(login, "login");
    return result;
  }
  // The comparison is exact, so a success code with even one extra byte around it counts as a
  // refusal.
  if (login.body != ReplySuccess) {
    result.error = refusalMessage(login.body) ? messageText(*refusalMessage(login.body)) : messageText(MsgWrongLogin);
    return result;
  }
  const HttpClient::Result read = http.get(urls.playerScript + readQuery(name));
  if (!read.succeeded) {
    result.error = requestFailure(read, "player record");
    return result;
  }
  const RecordRead record = parsePlayerRecord(read.body);
  if (!record.record) {
    result.error = "player record: unreadable reply";
    return result;
  }
  // std::stoi cannot throw here: parsePlayerRecord lets through only one to five decimal digits,
  // at most 99999.
  result.rating = std::stoi(record.record->at(field::Rating));

  const HttpClient::Result settings = http.get(urls.serverSettings(EnglishCode));
  if (settings.succeeded) {
    if (const std::optional<ServerSettings> parsed = parseServerSettings(settings.body)) {
      result.settings = *parsed;
      result.settingsRead = true;
    }
  }
  // Set last, so every early return above leaves ok false with error filled in.
  result.ok = true;
  return result;
}

}  // namespace qv::web
