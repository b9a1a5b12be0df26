#include "web/upload_form.h"

namespace qv::web {
namespace {
constexpr std::string_view kHead =
    "-----------------------------114782935826962\r\n"
    "Content-Disposition: form-data; name=\"userfile\"; filename=\"failas.qvnt\"\r\n"
    "Content-Type: text/plain\r\n"
    "\r\n";
constexpr std::string_view kTail = "\r\n-----------------------------114782935826962--\r\n";
static_assert(kHead.size() == 147);
static_assert(kTail.size() == 50);
}  // namespace

bool uploadSizeAccepted(std::size_t bytes) { return bytes >= kUploadMinBytes && bytes <= kUploadMaxBytes; }

std::string multipartUploadBody(std::string_view fileBytes) {
  std::string body;
  body.reserve(kHead.size() + fileBytes.size() + kTail.size());
  body += kHead;
  body += fileBytes;
  body += kTail;
  return body;
}

}  // namespace qv::web
