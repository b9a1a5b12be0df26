#pragma once
// multipart/form-data bodies (the two upload scripts): the boundary from the
// Content-Type, then the parts with their names. Bounded: at most
// MaxFormParts parts; the body itself is bounded by the HTTP layer.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv::service {

inline constexpr std::size_t MaxFormParts = 8;

struct FormPart {
  std::string name;      // the form field ("userfile")
  std::string fileName;  // empty when the part is not a file
  std::string bytes;
};

// The boundary of a "multipart/form-data" Content-Type (quoted or not);
// nullopt when the type is another one or names no usable boundary.
std::optional<std::string> multipartBoundary(std::string_view contentType);

// True when the Content-Type is multipart/form-data at all (with or without a
// usable boundary).
bool isMultipartFormData(std::string_view contentType);

// The parts of a body, or nullopt when it is broken: no opening boundary
// line, a part without a form-data name, lines not ended by CR LF, more than
// MaxFormParts parts, or no closing boundary. A preamble before the first
// boundary and an epilogue after the last are ignored.
std::optional<std::vector<FormPart>> parseMultipart(std::string_view body, std::string_view boundary);

}  // namespace qv::service
