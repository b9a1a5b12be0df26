// Cuts the bytes read from the IRC socket into lines.
//
// Bytes arrive in any chunking; every line that is complete is handed out at
// once, whatever follows it in the same read. A line ends at CR LF, at LF
// alone or at CR alone (the server accepts all three, and this client itself
// ends its lines with CR). Empty lines are skipped, so CR LF is one line end
// even when a read splits it.
//
// Only the incomplete tail is held between reads, and it is bounded: a line
// that grows past `maxLineBytes` before its end arrives is dropped whole, the
// cutter skips to its line end and resumes there. A line longer than the
// bound is dropped the same way when it arrives in one read, so the lines
// handed out depend only on the bytes, never on how they were chunked.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace qv::irc {

class LineCutter {
public:
  // Far above the server's 512 bytes per line, far below anything that could
  // hurt: a longer line is not IRC.
  static constexpr std::size_t DefaultMaxLineBytes = 8192;

  explicit LineCutter(std::size_t maxLineBytes = DefaultMaxLineBytes);

  // Appends the complete lines of `bytes` (without their line ends) to `lines`.
  void feed(std::string_view bytes, std::vector<std::string>& lines);
  std::vector<std::string> feed(std::string_view bytes);

  // The bytes of the incomplete line held for the next read.
  std::string_view pending() const { return tail_; }
  // Lines dropped for being longer than the bound, since construction.
  std::size_t droppedLines() const { return droppedLines_; }
  std::size_t maxLineBytes() const { return maxLineBytes_; }

  // Forgets the held tail (a new connection starts clean).
  void reset();

private:
  std::size_t maxLineBytes_;
  std::string tail_;
  bool skippingLongLine_ = false;
  std::size_t droppedLines_ = 0;
};

}  // namespace qv::irc
