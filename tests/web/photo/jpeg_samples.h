// JPEG streams made at test time with libjpeg's encoder, so the decoder and
// the photo windows are tested on real files of known size and content.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <jpeglib.h>

namespace qv::web::testing {

// A width x height picture whose pixel (x, y) is a gradient (noise added
// when `noisy`, which makes the file larger), encoded in `space` (JCS_RGB,
// JCS_GRAYSCALE or JCS_CMYK). `progressive` writes a multi-scan stream.
inline std::string makeJpeg(int width, int height, J_COLOR_SPACE space = JCS_RGB, bool noisy = false,
                            bool progressive = false, int quality = 90) {
  jpeg_compress_struct cinfo{};
  jpeg_error_mgr errors{};
  cinfo.err = jpeg_std_error(&errors);
  jpeg_create_compress(&cinfo);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = static_cast<JDIMENSION>(width);
  cinfo.image_height = static_cast<JDIMENSION>(height);
  cinfo.input_components = space == JCS_GRAYSCALE ? 1 : space == JCS_CMYK ? 4 : 3;
  cinfo.in_color_space = space;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  if (progressive) jpeg_simple_progression(&cinfo);
  jpeg_start_compress(&cinfo, TRUE);
  std::string row(static_cast<std::size_t>(width * cinfo.input_components), '\0');
  std::uint32_t seed = 12345;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      for (int c = 0; c < cinfo.input_components; ++c) {
        int value = (x * 255 / (width > 1 ? width - 1 : 1) + c * 60 + y * 3) % 256;
        if (noisy) {
          seed = seed * 1103515245u + 12345u;
          value = (value + static_cast<int>((seed >> 16) % 64)) % 256;
        }
        row[static_cast<std::size_t>(x * cinfo.input_components + c)] = static_cast<char>(value);
      }
    }
    JSAMPROW rowPointer = reinterpret_cast<JSAMPROW>(row.data());
    jpeg_write_scanlines(&cinfo, &rowPointer, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  std::string bytes(reinterpret_cast<const char*>(buffer), size);
  std::free(buffer);
  return bytes;
}

// A copy of `jpeg` whose frame header declares another size (the scan data
// stays as it was).
inline std::string withDeclaredSize(std::string jpeg, int width, int height) {
  for (std::size_t i = 2; i + 8 < jpeg.size(); ++i) {
    const auto marker = static_cast<unsigned char>(jpeg[i + 1]);
    if (static_cast<unsigned char>(jpeg[i]) == 0xFF && (marker == 0xC0 || marker == 0xC2)) {
      // FF Cx, length (2), precision (1), height (2), width (2)
      jpeg[i + 5] = static_cast<char>((height >> 8) & 0xFF);
      jpeg[i + 6] = static_cast<char>(height & 0xFF);
      jpeg[i + 7] = static_cast<char>((width >> 8) & 0xFF);
      jpeg[i + 8] = static_cast<char>(width & 0xFF);
      return jpeg;
    }
  }
  return jpeg;
}

}  // namespace qv::web::testing
