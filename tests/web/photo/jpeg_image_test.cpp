// The photo decoder on streams made at test time: what it must decode, and
// the damaged or hostile streams it must refuse without crashing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "jpeg_samples.h"
#include "web/photo/jpeg_image.h"

namespace qv::web::testing {
namespace {

// Feeds decodeJpeg with streams built in memory, so the size and content of each picture are known
// in advance. Accepted streams must give the declared width and height with packed RGB bytes,
// while refused ones must give no image and an error text. withDeclaredSize rewrites just the
// frame header, so a small 16 x 8 stream can claim a size beyond the limit.
TEST(JpegDecodeTest, DecodesEachColourSpaceToRgbOfTheDeclaredSize) {
  struct Case {
    const char* what;
    std::string bytes;
    int width;
    int height;
  };
  const std::vector<Case> cases = {
      {"baseline colour", makeJpeg(16, 8, JCS_RGB), 16, 8},
      {"grey", makeJpeg(9, 7, JCS_GRAYSCALE), 9, 7},
      {"progressive", makeJpeg(40, 30, JCS_RGB, true, true), 40, 30},
      {"one pixel", makeJpeg(1, 1, JCS_RGB), 1, 1},
      {"widest allowed", makeJpeg(MaxPhotoSide, 8, JCS_GRAYSCALE), MaxPhotoSide, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string error;
    const auto image = decodeJpeg(c.bytes, &error);
    // Fatal, because the lines below dereference the image.
    ASSERT_TRUE(image.has_value()) << error;
    EXPECT_EQ(image->width, c.width);
    EXPECT_EQ(image->height, c.height);
    // Three bytes per pixel without row padding, for grey sources too: 9 x 7 must give 189 bytes.
    EXPECT_EQ(image->rgb.size(), static_cast<std::size_t>(c.width) * static_cast<std::size_t>(c.height) * 3);
  }
}

TEST(JpegDecodeTest, PixelsComeOutInRowOrderAsRgb) {
  // The encoder's gradient runs along x; a grey picture gives R = G = B.
  const auto grey = decodeJpeg(makeJpeg(32, 4, JCS_GRAYSCALE, false, false, 100));
  ASSERT_TRUE(grey.has_value());
  const auto pixel = [&](int x, int y, int c) {
    // Rows are packed top to bottom, so (5, 2) with channel 1 in a picture 32 wide is byte (2 * 32
    // + 5) * 3 + 1 = 208.
    return static_cast<int>(grey->rgb[static_cast<std::size_t>((y * grey->width + x) * 3 + c)]);
  };
  EXPECT_EQ(pixel(5, 2, 0), pixel(5, 2, 1));
  EXPECT_EQ(pixel(5, 2, 1), pixel(5, 2, 2));
  // The gradient runs from 0 at x = 0 to 255 at x = 31; the margins of 20 allow for lossy coding.
  EXPECT_LT(pixel(0, 0, 0), 20);
  EXPECT_GT(pixel(31, 0, 0), 235);
  // Row 3 is the gradient shifted by 9 (3 per row), within the coding error.
  EXPECT_NEAR(pixel(16, 3, 0), pixel(16, 0, 0) + 9, 4);
}

TEST(JpegDecodeTest, RefusesDamagedAndHostileStreams) {
  // Noise lengthens the scan data, so that the cuts below fall inside it.
  const std::string good = makeJpeg(48, 32, JCS_RGB, true);
  struct Case {
    const char* what;
    std::string bytes;
  };
  std::vector<Case> cases = {
      {"empty", ""},
      {"a service reply", "PR1"},
      {"start of image only", std::string("\xFF\xD8", 2)},
      {"header without scan", good.substr(0, good.find(std::string("\xFF\xDA", 2)))},
      {"cut in the middle of the scan", good.substr(0, good.size() / 2)},
      {"cut before the end marker", good.substr(0, good.size() - 2 - 40)},
      {"declares 4097 wide", withDeclaredSize(makeJpeg(16, 8), MaxPhotoSide + 1, 8)},
      {"declares 4097 high", withDeclaredSize(makeJpeg(16, 8), 8, MaxPhotoSide + 1)},
      {"declares 65535 x 65535", withDeclaredSize(makeJpeg(16, 8), 65535, 65535)},
      {"declares zero width", withDeclaredSize(makeJpeg(16, 8), 0, 8)},
      {"CMYK", makeJpeg(16, 8, JCS_CMYK)},
  };
  std::string garbage(4000, '\0');
  // A fixed seed makes the noise repeat from run to run with the same C library.
  std::srand(7);
  for (char& c : garbage) c = static_cast<char>(std::rand() % 256);
  cases.push_back({"random bytes", garbage});
  // A real head followed by noise instead of the entropy-coded data.
  const std::size_t scan = good.find(std::string("\xFF\xDA", 2));
  // With three components the scan marker takes 2 bytes and its header 12, so scan + 14 is where
  // the coded data begins.
  cases.push_back({"noise after the scan header", good.substr(0, scan + 14) + garbage});

  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string error;
    EXPECT_FALSE(decodeJpeg(c.bytes, &error).has_value());
    EXPECT_FALSE(error.empty());
  }
}

TEST(JpegDecodeTest, OversizedPicturesAreRefusedBeforeDecoding) {
  std::string error;
  EXPECT_FALSE(decodeJpeg(withDeclaredSize(makeJpeg(16, 8), 5000, 8), &error).has_value());
  // The stream declares 5000, so 4096 in the text can only be the limit being reported.
  EXPECT_NE(error.find("4096"), std::string::npos) << error;
}

}  // namespace
}  // namespace qv::web::testing
