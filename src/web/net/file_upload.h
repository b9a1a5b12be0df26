// A file posted to the service as the multipart upload form (game archive,
// photos): read whole, refused before sending when its size is outside the
// service's bounds.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "web/net/http_client.h"

namespace qv::web {

// Posts `file` to url + nameSuffix (the suffix is percent-encoded here).
// Nothing when no request was made: the file cannot be read or its size is
// outside UploadMinBytes ... UploadMaxBytes.
std::optional<HttpClient::Result> postFileUpload(HttpClient& http, const std::filesystem::path& file,
                                                 const std::string& url, const std::string& nameSuffix);

}  // namespace qv::web
