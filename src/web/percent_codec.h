#pragma once
// The one percent codec of the client and the service. Bytes in, bytes out:
// texts are Windows-1257 and are never converted to or from Unicode, so a
// byte above 0x7F travels as its own "%XX" and comes back as the same byte.
#include <optional>
#include <string>
#include <string_view>

namespace qv::web {

// Every byte but the unreserved URL characters (A-Z a-z 0-9 - . _ ~) becomes
// "%XX" with upper-case hex digits; "+", "&", "=", "#", "?" and "%" included,
// so a value can never cut or change the query it is put into.
std::string percentEncode(std::string_view bytes);

// What a raw "+" means: a plus in a path, a space in a query (as HTML forms
// send it). An encoded "%2B" is always a plus.
enum class PlusSign { Plus, Space };

// "%XX" (hex digits in either case) becomes the byte; every other byte stays.
// A "%" without two hex digits after it ("%", "%4", "%G1", "%u0041") makes the
// whole text malformed: nothing is returned, never a half-decoded text.
std::optional<std::string> percentDecode(std::string_view text, PlusSign plus = PlusSign::Plus);

}  // namespace qv::web
