#pragma once
// The address a request is counted under (registrations, wrong passwords).
// Behind a trusted reverse proxy it comes from the header the proxy fills
// (`client_address_header`); every other entry of that header was written by
// the client and proves nothing.
#include <string>
#include <string_view>
#include <vector>

namespace qv::service {

// Longest accepted address text (an IPv6 address with a zone fits).
inline constexpr std::size_t MaxClientAddressBytes = 64;

// `headerName` empty: the peer. Otherwise `values` are the values of every
// occurrence of that header, in order. "X-Forwarded-For" is a list the proxy
// appends to: its last entry (of the last occurrence) is the one the proxy
// saw. Any other header holds one address: one occurrence, taken as it is.
// A missing, repeated single-valued, malformed or over-long value gives the
// peer address.
std::string clientAddressOf(std::string_view headerName, const std::vector<std::string_view>& values,
                            std::string_view peer);

}  // namespace qv::service
