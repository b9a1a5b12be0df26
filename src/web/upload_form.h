#pragma once
// The multipart form every file upload uses (game archive and photos): the
// same head, field name, file name and type each time; the file's bytes go
// in unchanged.
#include <cstddef>
#include <string>
#include <string_view>

namespace qv::web {

// Files outside this range are never sent.
inline constexpr std::size_t UploadMinBytes = 1300;
inline constexpr std::size_t UploadMaxBytes = 80000;

inline constexpr std::string_view UploadContentType =
    "multipart/form-data; boundary=---------------------------114782935826962";

bool uploadSizeAccepted(std::size_t bytes);

// Head (147 bytes: dash line, disposition with field "userfile" and file
// "failas.qvnt", "Content-Type: text/plain", empty line), the file, tail
// (CR LF, closing dash line, CR LF).
std::string multipartUploadBody(std::string_view fileBytes);

}  // namespace qv::web
