// Any bytes convert both ways without failing, and every Windows-1257 text
// whose bytes are all assigned survives the round trip through UTF-8.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "text/cp1257.h"
#include "text/messages.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::string utf8 = qv::text::cp1257ToUtf8(bytes);
  bool allAssigned = true;
  for (const char c : bytes) allAssigned = allAssigned && qv::text::cp1257ToCodePoint(static_cast<unsigned char>(c));
  if (allAssigned && qv::text::utf8ToCp1257(utf8) != bytes) __builtin_trap();
  (void)qv::text::utf8ToCp1257(bytes);
  (void)qv::text::utf8ToCp1257Exact(bytes);
  // A "%" or "%s" in an argument is never read as a placeholder.
  (void)qv::text::message(static_cast<int>(size % 300), {bytes, bytes});
  return 0;
}
