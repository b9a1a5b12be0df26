/*
 * Judges a driver by case-insensitive substring tests on its two strings; hardwareOpenGl runs its
 * vendor checks first and then rejects any software rasteriser.
 */
#include "gl_support.h"

#include <algorithm>
#include <cctype>

namespace qv::render {

namespace {

bool containsIgnoringCase(std::string_view text, std::string_view word) {
  return std::search(text.begin(), text.end(), word.begin(), word.end(), [](char a, char b) {
           // std::tolower is undefined for negative values, which a plain char may hold.
           return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
         }) != text.end();
}

}  // namespace

bool isSoftwareRasteriser(std::string_view vendor, std::string_view renderer) {
  for (const std::string_view word : {"llvmpipe", "softpipe", "swrast"})
    if (containsIgnoringCase(vendor, word) || containsIgnoringCase(renderer, word)) return true;
  return false;
}

bool hardwareOpenGl(std::string_view vendor, std::string_view renderer) {
  // An empty string matches none of the words, so without this line it would pass.
  if (vendor.empty()) return false;
  if (containsIgnoringCase(vendor, "microsoft")) return false;
  return !isSoftwareRasteriser(vendor, renderer);
}

}  // namespace qv::render
