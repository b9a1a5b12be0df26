#include "web/net/file_upload.h"

#include <QFile>
#include <QNetworkRequest>

#include "web/percent_codec.h"
#include "web/upload_form.h"

namespace qv::web {

std::optional<HttpClient::Result> postFileUpload(HttpClient& http, const std::filesystem::path& file,
                                                 const std::string& url, const std::string& nameSuffix) {
  QFile in(QString::fromStdString(file.string()));
  if (!in.open(QIODevice::ReadOnly)) return std::nullopt;
  // The size is checked before reading, so a huge file is never loaded, and
  // again after, in case the file changed meanwhile.
  if (!uploadSizeAccepted(static_cast<std::size_t>(in.size()))) return std::nullopt;
  const QByteArray bytes = in.readAll();
  if (!uploadSizeAccepted(static_cast<std::size_t>(bytes.size()))) return std::nullopt;

  QNetworkRequest request = http.makeRequest(url + percentEncode(nameSuffix));
  request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray(UploadContentType.data()));
  const std::string body =
      multipartUploadBody(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
  return http.post(request, QByteArray::fromStdString(body));
}

}  // namespace qv::web
