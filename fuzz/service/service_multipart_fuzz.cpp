// The upload scripts' multipart reader: any Content-Type line and body give
// a refusal or at most 8 parts, each a piece of the body, without a crash.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/multipart.h"

using namespace qv::service;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  // First line: the Content-Type; the rest: the body.
  const std::size_t newline = input.find('\n');
  const std::string_view type = input.substr(0, newline);
  const std::string_view body = newline == std::string_view::npos ? std::string_view{} : input.substr(newline + 1);
  const auto boundary = multipartBoundary(type);
  if (boundary && (boundary->empty() || boundary->size() > 70)) __builtin_trap();
  const auto parts = parseMultipart(body, boundary ? *boundary : std::string_view("b"));
  if (!parts) return 0;
  if (parts->size() > MaxFormParts) __builtin_trap();
  for (const auto& part : *parts) {
    if (part.name.empty() || body.find(part.bytes) == std::string_view::npos) __builtin_trap();
  }
  return 0;
}
