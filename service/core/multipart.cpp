#include "core/multipart.h"

#include "core/header_text.h"

namespace qv::service {
namespace {

// Each part's header block is small in every real client; a longer one is broken.
constexpr std::size_t MaxPartHeaderBytes = 4096;

// Header parameters after the first ";": key=value or key="quoted \" value".
// Calls take(key, value) for each; false when the text is malformed.
template <typename Take>
bool forEachParameter(std::string_view text, Take take) {
  std::size_t i = text.find(';');
  if (i == std::string_view::npos) return true;
  ++i;
  while (i < text.size()) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == ';')) ++i;
    if (i >= text.size()) break;
    const std::size_t eq = text.find('=', i);
    if (eq == std::string_view::npos) return false;
    const std::string_view key = trimBlanks(text.substr(i, eq - i));
    i = eq + 1;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    std::string value;
    if (i < text.size() && text[i] == '"') {
      ++i;
      bool closed = false;
      while (i < text.size()) {
        const char c = text[i++];
        if (c == '"') {
          closed = true;
          break;
        }
        if (c == '\\' && i < text.size()) {
          value.push_back(text[i++]);
        } else {
          value.push_back(c);
        }
      }
      if (!closed) return false;
    } else {
      const std::size_t end = text.find(';', i);
      value = std::string(trimBlanks(text.substr(i, end == std::string_view::npos ? std::string_view::npos : end - i)));
      i = end == std::string_view::npos ? text.size() : end;
    }
    if (key.empty()) return false;
    take(key, std::move(value));
  }
  return true;
}

// The part's headers (CR LF separated, without the blank line): its name and file name.
bool readPartHeaders(std::string_view headers, FormPart& part) {
  bool named = false;
  while (!headers.empty()) {
    const std::size_t end = headers.find("\r\n");
    const std::string_view line = headers.substr(0, end);
    headers = end == std::string_view::npos ? std::string_view{} : headers.substr(end + 2);
    if (line.find('\n') != std::string_view::npos || line.find('\r') != std::string_view::npos) return false;
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) return false;
    if (!equalsIgnoringCase(trimBlanks(line.substr(0, colon)), "content-disposition")) continue;
    const std::string_view value = trimBlanks(line.substr(colon + 1));
    const std::string_view kind = trimBlanks(value.substr(0, value.find(';')));
    if (!equalsIgnoringCase(kind, "form-data")) return false;
    const bool ok = forEachParameter(value, [&](std::string_view key, std::string text) {
      if (equalsIgnoringCase(key, "name")) {
        part.name = std::move(text);
        named = true;
      } else if (equalsIgnoringCase(key, "filename")) {
        part.fileName = std::move(text);
      }
    });
    if (!ok) return false;
  }
  return named && !part.name.empty();
}

}  // namespace

bool isMultipartFormData(std::string_view contentType) {
  return equalsIgnoringCase(trimBlanks(contentType.substr(0, contentType.find(';'))), "multipart/form-data");
}

std::optional<std::string> multipartBoundary(std::string_view contentType) {
  if (!isMultipartFormData(contentType)) return std::nullopt;
  std::optional<std::string> boundary;
  bool repeated = false;
  const bool ok = forEachParameter(contentType, [&](std::string_view key, std::string value) {
    if (!equalsIgnoringCase(key, "boundary")) return;
    if (boundary) repeated = true;
    boundary = std::move(value);
  });
  // 1-70 characters, none of them a control byte (the delimiter is matched byte for byte).
  if (!ok || repeated || !boundary || boundary->empty() || boundary->size() > 70) return std::nullopt;
  for (const char c : *boundary) {
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7f) return std::nullopt;
  }
  return boundary;
}

std::optional<std::vector<FormPart>> parseMultipart(std::string_view body, std::string_view boundary) {
  if (boundary.empty()) return std::nullopt;
  const std::string delimiter = "--" + std::string(boundary);
  const std::string lineDelimiter = "\r\n" + delimiter;
  // The first delimiter starts the body or a line after the preamble.
  std::size_t at = 0;
  if (body.substr(0, delimiter.size()) != delimiter) {
    at = body.find(lineDelimiter);
    if (at == std::string_view::npos) return std::nullopt;
    at += 2;
  }
  std::vector<FormPart> parts;
  for (;;) {
    at += delimiter.size();
    // After a delimiter: "--" closes the body; else optional blanks and CR LF.
    if (body.substr(at, 2) == "--") return parts;
    while (at < body.size() && (body[at] == ' ' || body[at] == '\t')) ++at;
    if (body.substr(at, 2) != "\r\n") return std::nullopt;
    at += 2;
    if (parts.size() >= MaxFormParts) return std::nullopt;
    // Headers up to the blank line (a part may have no headers at all: then
    // the blank line comes first).
    std::string_view headers;
    if (body.substr(at, 2) == "\r\n") {
      at += 2;
    } else {
      const std::size_t end = body.find("\r\n\r\n", at);
      if (end == std::string_view::npos || end - at > MaxPartHeaderBytes) return std::nullopt;
      headers = body.substr(at, end - at);
      at = end + 4;
    }
    FormPart part;
    if (!readPartHeaders(headers, part)) return std::nullopt;
    const std::size_t end = body.find(lineDelimiter, at);
    if (end == std::string_view::npos) return std::nullopt;  // no closing boundary
    part.bytes = std::string(body.substr(at, end - at));
    parts.push_back(std::move(part));
    at = end + 2;
  }
}

}  // namespace qv::service
