#pragma once
// Player photos: JPEG bytes from the service decoded to RGB pixels, without
// Qt, so the decoder can be tested and fuzzed on its own.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv::web {

// Larger pictures are refused rather than decoded (a photo is at most
// 52 000 bytes, but a tiny JPEG can declare a huge size).
inline constexpr int MaxPhotoSide = 4096;

struct DecodedImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;  // width * height * 3 bytes, rows top to bottom
};

// Nothing when the bytes are not a decodable JPEG within the size limit;
// `error` (optional) then says why.
std::optional<DecodedImage> decodeJpeg(std::string_view bytes, std::string* error = nullptr);

}  // namespace qv::web
