/*
 * Turns a request target into a normalised path and a raw query, and a query into decoded pairs.
 * Both parsers cut at the separators before decoding, so an encoded "&", "=" or "/" never splits
 * anything, and both give up at the first bad piece without a partial result. The query in a
 * RequestTarget is a view into the caller's text, which must outlive it.
 */
#include "core/query.h"

#include "web/percent_codec.h"

namespace qv::service {

using web::percentDecode;
using web::PlusSign;

const std::string* QueryParams::find(std::string_view key) const {
  for (const auto& [k, v] : items_) {
    // The pointer leads into the vector, so a later add may invalidate it.
    if (k == key) return &v;
  }
  return nullptr;
}

bool QueryParams::add(std::string key, std::string value) {
  if (find(key) != nullptr) return false;
  items_.emplace_back(std::move(key), std::move(value));
  return true;
}

std::optional<QueryParams> parseQuery(std::string_view query) {
  QueryParams params;
  while (!query.empty()) {
    const std::size_t amp = query.find('&');
    const std::string_view piece = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view{} : query.substr(amp + 1);
    if (piece.empty()) continue;
    const std::size_t eq = piece.find('=');
    // Only the first "=" cuts: "a=b=c" gives key "a" and value "b=c". Without one, eq is npos and
    // the key is the whole piece.
    auto key = percentDecode(piece.substr(0, eq), PlusSign::Space);
    auto value =
        percentDecode(eq == std::string_view::npos ? std::string_view{} : piece.substr(eq + 1), PlusSign::Space);
    if (!key || !value || key->empty()) return std::nullopt;
    if (params.size() == MaxQueryParams) return std::nullopt;
    // Keys are compared decoded, so "a=1&%61=2" counts as a repeated key.
    if (!params.add(std::move(*key), std::move(*value))) return std::nullopt;
  }
  return params;
}

std::optional<RequestTarget> parseRequestTarget(std::string_view target) {
  RequestTarget result;
  const std::size_t question = target.find('?');
  if (question != std::string_view::npos) {
    result.query = target.substr(question + 1);
    target = target.substr(0, question);
  }
  std::vector<std::string> segments;
  while (!target.empty()) {
    const std::size_t slash = target.find('/');
    const std::string_view raw = target.substr(0, slash);
    target = slash == std::string_view::npos ? std::string_view{} : target.substr(slash + 1);
    auto segment = percentDecode(raw, PlusSign::Plus);
    if (!segment) return std::nullopt;
    if (segment->find('/') != std::string::npos || segment->find('\0') != std::string::npos) {
      return std::nullopt;
    }
    // Tested after decoding, so "%2e%2e" climbs just as ".." does.
    if (segment->empty() || *segment == ".") continue;
    if (*segment == "..") {
      if (segments.empty()) return std::nullopt;
      segments.pop_back();
      continue;
    }
    segments.push_back(std::move(*segment));
  }
  for (std::size_t i = 0; i < segments.size(); ++i) {
    if (i > 0) result.path.push_back('/');
    result.path += segments[i];
  }
  return result;
}

}  // namespace qv::service
