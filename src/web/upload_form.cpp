/*
 * Wraps a file's bytes in the constant head and tail of the upload form and tells whether a file's
 * size may be sent.
 */
#include "web/upload_form.h"

namespace qv::web {
namespace {
// Both dash lines are two dashes and the boundary named in UploadContentType, so the three must
// change together.
constexpr std::string_view Head =
    "-----------------------------114782935826962\r\n"
    "Content-Disposition: form-data; name=\"userfile\"; filename=\"failas.qvnt\"\r\n"
    "Content-Type: text/plain\r\n"
    "\r\n";
constexpr std::string_view Tail = "\r\n-----------------------------114782935826962--\r\n";
static_assert(Head.size() == 147);
static_assert(Tail.size() == 50);
}  // namespace

bool uploadSizeAccepted(std::size_t bytes) { return bytes >= UploadMinBytes && bytes <= UploadMaxBytes; }

std::string multipartUploadBody(std::string_view fileBytes) {
  std::string body;
  body.reserve(Head.size() + fileBytes.size() + Tail.size());
  body += Head;
  body += fileBytes;
  body += Tail;
  return body;
}

}  // namespace qv::web
