// Whatever bytes arrive as a player's photo, the decoder gives a picture of
// the size it declares or refuses it: no crash, leak or oversized allocation.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "web/photo/jpeg_image.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::string error;
  const auto image = qv::web::decodeJpeg(bytes, &error);
  if (image) {
    if (image->width < 1 || image->height < 1 || image->width > qv::web::MaxPhotoSide ||
        image->height > qv::web::MaxPhotoSide ||
        image->rgb.size() != static_cast<std::size_t>(image->width) * static_cast<std::size_t>(image->height) * 3)
      __builtin_trap();
  } else if (error.empty()) {
    __builtin_trap();  // every refusal says why
  }
  return 0;
}
