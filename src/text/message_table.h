// The message table as written: UTF-8, one row per index. Only messages.cpp
// reads it; everyone else gets Windows-1257 through messages.h.
#pragma once

#include <array>
#include <string_view>

#include "text/messages.h"

namespace qv::text::detail {

struct MessageRow {
  std::string_view lithuanian;
  std::string_view english;
};

extern const std::array<MessageRow, MessageCount> MessageTableUtf8;

}  // namespace qv::text::detail
