#include "web/photo/jpeg_image.h"

// jpeglib.h needs size_t and FILE declared before it.
#include <csetjmp>
#include <cstddef>
#include <cstdio>

#include <jerror.h>
#include <jpeglib.h>

namespace qv::web {
namespace {

// A photo is at most 52 000 bytes; a progressive stream can still ask for an
// endless number of scans or for huge coefficient buffers. These bound the
// work a hostile file can cause.
constexpr int MaxScans = 500;
constexpr long MaxDecoderMemory = 192L * 1024 * 1024;

// libjpeg reports fatal errors through error_exit, which must not return:
// jump back to the decode call instead of the library's exit().
struct ErrorManager {
  jpeg_error_mgr base{};
  std::jmp_buf jump{};
  std::string message;
};

void formatMessage(j_common_ptr cinfo, std::string& out) {
  char text[JMSG_LENGTH_MAX] = {};
  (*cinfo->err->format_message)(cinfo, text);
  out = text;
}

[[noreturn]] void onFatalError(j_common_ptr cinfo) {
  auto* manager = reinterpret_cast<ErrorManager*>(cinfo->err);
  formatMessage(cinfo, manager->message);
  std::longjmp(manager->jump, 1);
}

// Warnings (level -1) are corrupt-data notes. A stream that ends early is
// decoded by libjpeg as grey filler; a cut photo is a failed download, so it
// is refused. Other warnings (stray bytes between markers, common in camera
// files) are tolerated. Trace messages (level >= 0) are ignored.
void onMessage(j_common_ptr cinfo, int level) {
  if (level >= 0) return;
  const int code = cinfo->err->msg_code;
  if (code == JWRN_JPEG_EOF || code == JWRN_HIT_MARKER) onFatalError(cinfo);
}

void onProgress(j_common_ptr cinfo) {
  auto* decoder = reinterpret_cast<j_decompress_ptr>(cinfo);
  if (decoder->input_scan_number > MaxScans) {
    auto* manager = reinterpret_cast<ErrorManager*>(cinfo->err);
    manager->message = "too many scans";
    std::longjmp(manager->jump, 1);
  }
}

struct Decoder {
  jpeg_decompress_struct cinfo{};
  ErrorManager errors;
  jpeg_progress_mgr progress{};
  DecodedImage image;
};

// Everything that may longjmp lives in this function, which keeps its state
// only in `d` (memory the caller owns), so nothing is lost or half-destroyed
// by the jump. Returns false with d.errors.message set.
bool decodeInto(Decoder& d, std::string_view bytes) {
  if (setjmp(d.errors.jump) != 0) return false;

  jpeg_create_decompress(&d.cinfo);
  d.cinfo.mem->max_memory_to_use = MaxDecoderMemory;
  d.progress.progress_monitor = onProgress;
  d.cinfo.progress = &d.progress;
  jpeg_mem_src(&d.cinfo, reinterpret_cast<const unsigned char*>(bytes.data()),
               static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&d.cinfo, TRUE);

  // Refuse before the decoder allocates anything sized by the picture.
  if (d.cinfo.image_width == 0 || d.cinfo.image_height == 0 ||
      d.cinfo.image_width > static_cast<JDIMENSION>(MaxPhotoSide) ||
      d.cinfo.image_height > static_cast<JDIMENSION>(MaxPhotoSide)) {
    d.errors.message = "picture larger than " + std::to_string(MaxPhotoSide) + " pixels a side";
    return false;
  }
  switch (d.cinfo.jpeg_color_space) {
    case JCS_GRAYSCALE:
    case JCS_YCbCr:
    case JCS_RGB:
      break;
    default:
      // CMYK and YCCK (print files) have no faithful RGB conversion here.
      d.errors.message = "unsupported colour space";
      return false;
  }
  d.cinfo.out_color_space = JCS_RGB;

  jpeg_start_decompress(&d.cinfo);
  if (d.cinfo.output_components != 3) {
    d.errors.message = "unexpected output components";
    return false;
  }
  const std::size_t width = d.cinfo.output_width;
  const std::size_t height = d.cinfo.output_height;
  const std::size_t stride = width * 3;
  d.image.rgb.resize(stride * height);
  while (d.cinfo.output_scanline < d.cinfo.output_height) {
    JSAMPROW row = d.image.rgb.data() + stride * d.cinfo.output_scanline;
    if (jpeg_read_scanlines(&d.cinfo, &row, 1) != 1) {
      d.errors.message = "scanline not delivered";
      return false;
    }
  }
  jpeg_finish_decompress(&d.cinfo);
  d.image.width = static_cast<int>(width);
  d.image.height = static_cast<int>(height);
  return true;
}

}  // namespace

std::optional<DecodedImage> decodeJpeg(std::string_view bytes, std::string* error) {
  if (bytes.empty()) {
    if (error) *error = "no data";
    return std::nullopt;
  }
  Decoder d;
  d.cinfo.err = jpeg_std_error(&d.errors.base);
  d.errors.base.error_exit = onFatalError;
  d.errors.base.emit_message = onMessage;

  const bool ok = decodeInto(d, bytes);
  // Frees every buffer libjpeg allocated, whether or not decoding finished
  // (and does nothing when creating the decoder itself failed).
  jpeg_destroy_decompress(&d.cinfo);
  if (!ok) {
    if (error) *error = d.errors.message;
    return std::nullopt;
  }
  return std::move(d.image);
}

}  // namespace qv::web
