#pragma once
// Parsing of the request target: the path and the query of the scripts.
//
// Query values are percent-encoded Windows-1257 bytes. They are decoded here,
// with the client's own codec (web/percent_codec.h), to raw bytes (never to
// Unicode) so names, passwords and records are stored and compared byte for
// byte as the client joined them.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qv::service {

// At most this many key=value pairs in one query.
inline constexpr std::size_t MaxQueryParams = 32;

class QueryParams {
 public:
  // The value of a key, or nullptr when the key is absent.
  const std::string* find(std::string_view key) const;
  bool has(std::string_view key) const { return find(key) != nullptr; }
  std::size_t size() const { return items_.size(); }
  // Adds a pair; false (and nothing added) when the key is already present.
  bool add(std::string key, std::string value);

 private:
  std::vector<std::pair<std::string, std::string>> items_;
};

// Parses "k1=v1&k2=v2" (a raw "+" is a space): empty pieces between "&" are skipped, a piece without
// "=" is a key with an empty value. Malformed escapes, an empty key, a repeated
// key (ambiguous: which one would a check have seen?) or too many pairs give
// nothing.
std::optional<QueryParams> parseQuery(std::string_view query);

struct RequestTarget {
  std::string path;        // decoded, normalised, no leading "/"
  std::string_view query;  // raw, without the "?"
};

// Splits a raw request target ("/php-pool/php/pool.php?a=r&l=x") into the
// normalised path and the raw query. Each path segment is percent-decoded on
// its own; "." segments and empty segments are dropped and ".." removes the
// previous segment (clients may send "bendras/../html/..."). A ".." above the
// root, a decoded "/" or a NUL byte inside a segment, or a malformed escape
// give nothing.
std::optional<RequestTarget> parseRequestTarget(std::string_view target);

}  // namespace qv::service
