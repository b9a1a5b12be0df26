// Feeds arbitrary bytes to the settings loader: as a "settings.cfg" of any
// size, and straight to the decoder, whose output must serialise stably.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "files/settings.h"

namespace {

// Fixed-size decoding and file loading share the one input, and a trap turns each broken
// expectation into a crash. The scratch path is built once per process, in a directory with a
// unique name, so parallel fuzzers don't overwrite each other's file.
const std::filesystem::path& scratchFile() {
  static const std::filesystem::path path = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "qvfuzz-settings-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) __builtin_trap();
    return std::filesystem::path(pattern) / "settings.cfg";
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace qv::files;
  SettingsBytes bytes{};
  // Short input leaves the zeros behind it in place; long input is cut at SettingsSize.
  std::memcpy(bytes.data(), data, size < SettingsSize ? size : SettingsSize);
  // Arbitrary bytes may change on their first pass, so the second pass is compared with the first,
  // not with the input.
  const SettingsBytes once = serializeSettings(deserializeSettings(bytes).settings);
  const DecodedSettings back = deserializeSettings(once);
  if (serializeSettings(back.settings) != once) __builtin_trap();
  if (!back.legacyPassword.empty()) __builtin_trap();

  if (std::FILE* f = std::fopen(scratchFile().c_str(), "wb")) {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  SettingsEnvironment env;
  env.computerName = "fuzz";
  const SettingsLoadResult r = loadSettings(scratchFile(), env);
  if (r.settings.marker != SettingsValidMarker) __builtin_trap();
  if (std::filesystem::file_size(scratchFile()) != SettingsSize) __builtin_trap();
  return 0;
}
