/*
 * Turns two plain texts into checked values: the service's settings reply into a ServerSettings,
 * and the connect dialog's server field into an IrcServer. Both rest on number readers that accept
 * a text only when it is a number from its first character to its last. The reply is filled into a
 * local object and returned only after its last check, so a caller gets a complete set or nothing.
 * The typed server is treated more leniently: a bad port falls back to the default.
 */
#include "web/server_settings.h"

#include <charconv>
#include <cmath>

#include "web/reply_text.h"

namespace qv::web {
namespace {

// The end pointer must reach the end of the text, so "66a" is refused instead of being read as 66,
// and so is a leading space or "+".
std::optional<int> parseWhole(std::string_view text) {
  int value = 0;
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc{} || ptr != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

std::optional<float> parseDecimal(std::string_view text) {
  if (text.empty() || text.size() > 64) return std::nullopt;
  std::string normalised(text);
  for (char& c : normalised)
    if (c == ',') c = '.';
  // from_chars would also take "inf"/"nan" spellings; only digits, a sign and a point are numbers here.
  for (const char c : normalised)
    if (!((c >= '0' && c <= '9') || c == '.' || c == '-')) return std::nullopt;
  float value = 0.0f;
  const char* end = normalised.data() + normalised.size();
  const auto [ptr, ec] = std::from_chars(normalised.data(), end, value, std::chars_format::fixed);
  // A second point or a minus in the middle ends the conversion early: "1.2.3" stops after "1.2"
  // and is refused by the end check.
  if (ec != std::errc{} || ptr != end || !std::isfinite(value)) return std::nullopt;
  return value;
}

std::optional<IrcServer> parseAlternativeServer(std::string_view text) {
  if (text.size() <= 1) return std::nullopt;
  const std::size_t space = text.find(' ');
  if (space == std::string_view::npos) return IrcServer{std::string(text), DefaultIrcPort};
  if (space == 0 || text.find(' ', space + 1) != std::string_view::npos) return std::nullopt;
  const auto port = parseWhole(text.substr(space + 1));
  const bool usable = port && *port >= 1 && *port <= 65535;
  return IrcServer{std::string(text.substr(0, space)), usable ? *port : DefaultIrcPort};
}

std::optional<ServerSettings> parseServerSettings(std::string_view reply) {
  const std::size_t star = reply.find(ListSeparator);
  // Cutting at the star first keeps separators inside the news from being counted as fields;
  // without a star the whole reply is fields.
  const std::string_view fields = reply.substr(0, star);
  if (countOf(fields, FieldSeparator) < 7) return std::nullopt;

  ServerSettings settings;
  // The order here is the order of fields 1 to 5 in the reply; swapping two entries would still
  // parse but store the numbers in the wrong settings.
  float* numbers[] = {&settings.rollingDecay, &settings.slidingStep, &settings.aimSpread,
                      &settings.aimWobbleDivisor, &settings.spinGain};
  for (int k = 1; k <= 5; ++k) {
    const auto value = parseDecimal(fieldOf(fields, FieldSeparator, k));
    if (!value) return std::nullopt;
    *numbers[k - 1] = *value;
  }

  const std::string_view server = fieldOf(fields, FieldSeparator, 6);
  const std::size_t space = server.find(' ');
  if (space == std::string_view::npos || space == 0) return std::nullopt;
  // A second space would land in the port text and fail there. Unlike in the typed server, a bad
  // port refuses the whole reply.
  const auto port = parseWhole(server.substr(space + 1));
  if (!port || *port < 1 || *port > 65535) return std::nullopt;
  settings.ircHost = std::string(server.substr(0, space));
  settings.ircPort = *port;

  const std::string_view thresholds = fieldOf(fields, FieldSeparator, 7);
  // Split at the first dash: "5-20" gives 5 and 20, "-5-20" fails on its empty first half, and
  // "5--3" fails on the negative second number.
  const std::size_t dash = thresholds.find('-');
  if (dash == std::string_view::npos) return std::nullopt;
  const auto join = parseWhole(thresholds.substr(0, dash));
  const auto organise = parseWhole(thresholds.substr(dash + 1));
  if (!join || !organise || *join < 0 || *organise < 0) return std::nullopt;
  settings.tournamentJoinGames = *join;
  settings.tournamentOrganiseGames = *organise;

  if (star != std::string_view::npos) settings.news = std::string(reply.substr(star + 1));
  return settings;
}

}  // namespace qv::web
