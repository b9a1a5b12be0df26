#pragma once
// The access log line: "ADDRESS METHOD PATH STATUS". Every field comes from
// the request, so each byte outside printable ASCII (and '"', '\') is written
// as %XX: a request can never start a line of its own or fake a field. The
// path is the raw target's path; the query is never logged (it carries
// passwords).
#include <string>
#include <string_view>

namespace qv::service {

// The bytes of `text` with every byte outside 0x21-0x7e, '"' and '\' as %XX.
std::string logEscaped(std::string_view text);

// The raw request target up to its query ("?") or fragment ("#").
std::string_view targetPath(std::string_view rawTarget);

std::string accessLogLine(std::string_view address, std::string_view method, std::string_view rawTarget, int status);

}  // namespace qv::service
