/*
 * Builds the service's addresses by joining strings, without making a request. buildServiceUrls
 * fills a table from a root and a game choice, and the table's methods append what differs per
 * call, such as a language code, a version or a player name. Names go through percentEncode first,
 * so that characters with a meaning in a URL cannot change the address.
 */
#include "web/service_urls.h"

#include "web/request_forms.h"

namespace qv::web {

#ifndef QV_OWN_VERSION
#define QV_OWN_VERSION 151
#endif
// The extern declaration in the header gives this constant external linkage; a namespace-scope
// const would otherwise be private to this unit.
const int OwnVersion = QV_OWN_VERSION;
static_assert(QV_OWN_VERSION >= 100 && QV_OWN_VERSION <= 999, "a version has three digits");

std::string displayVersion(int version) {
  std::string digits = std::to_string(version);
  // A single digit has nothing to put after the point, so 7 stays "7".
  if (digits.size() < 2) return digits;
  return digits.substr(0, 1) + "." + digits.substr(1);
}

std::string ServiceUrls::serverSettings(int languageCode) const {
  return serviceBase + "php/nustatymai" + std::to_string(languageCode) + ".php";
}

std::string ServiceUrls::photoFile(std::string_view name) const {
  return serviceBase + "foto/" + percentEncode(name) + ".jpg";
}

std::string ServiceUrls::journal(std::string_view name) const {
  return serviceBase + "php/zurnalas.php?a=t&l=" + percentEncode(name);
}

std::string ServiceUrls::versionCheck(int version) const {
  return commonBase + "versija.php?versija=" + std::to_string(version);
}

std::string ServiceUrls::programSize() const { return commonBase + "../html/exedydis.php?a=baitais"; }

std::string ServiceUrls::programFile() const { return commonBase + "Quorvanta.exe"; }

ServiceUrls buildServiceUrls(std::string_view serviceRoot, GameChoice game) {
  std::string root(serviceRoot);
  if (root.empty() || root.back() != '/') root.push_back('/');

  ServiceUrls urls;
  urls.poolBase = root + "php-pool/";
  urls.snookerBase = root + "php-snooker/";
  urls.commonBase = root + "bendras/";
  // Must be set before the four script addresses below, which copy it as it is at that moment;
  // changing serviceBase later would not update them.
  urls.serviceBase = game == GameChoice::Snooker ? urls.snookerBase : urls.poolBase;
  urls.playerScript = urls.serviceBase + "php/pool.php?";
  urls.tournamentScript = urls.serviceBase + "php/trn.php?";
  urls.archiveUpload = urls.serviceBase + "upload.php?zaide=";
  urls.photoScript = urls.serviceBase + "foto/uploadfoto.php?";
  return urls;
}

std::string serviceRootOr(std::string_view configured) {
  std::string root(configured.empty() ? DefaultServiceRoot : configured);
  if (root.back() != '/') root += '/';
  return root;
}

std::string_view lobbyChannel(GameChoice game) { return game == GameChoice::Snooker ? "#qvrtsn" : "#qvrtpl"; }

}  // namespace qv::web
