#include "irc/line_cutter.h"

namespace qv::irc {

LineCutter::LineCutter(std::size_t maxLineBytes) : maxLineBytes_(maxLineBytes == 0 ? 1 : maxLineBytes) {}

void LineCutter::reset() {
  tail_.clear();
  skippingLongLine_ = false;
}

std::vector<std::string> LineCutter::feed(std::string_view bytes) {
  std::vector<std::string> lines;
  feed(bytes, lines);
  return lines;
}

void LineCutter::feed(std::string_view bytes, std::vector<std::string>& lines) {
  // Every CR and every LF ends a line. The empty line between the two of a
  // CR LF is skipped like any empty line, so a read that splits a CR LF
  // needs no state; within one read the LF is simply stepped over.
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    const std::size_t end = bytes.find_first_of("\r\n", pos);
    const std::size_t pieceEnd = end == std::string_view::npos ? bytes.size() : end;
    const std::string_view piece = bytes.substr(pos, pieceEnd - pos);

    if (!skippingLongLine_) {
      if (tail_.size() + piece.size() > maxLineBytes_) {
        tail_.clear();
        skippingLongLine_ = true;
        ++droppedLines_;
      } else {
        tail_.append(piece);
      }
    }
    if (end == std::string_view::npos) break;

    // A line end: hand out the line unless it was dropped or is empty.
    if (!skippingLongLine_ && !tail_.empty()) lines.push_back(std::move(tail_));
    tail_.clear();
    skippingLongLine_ = false;
    pos = end + 1;
    if (bytes[end] == '\r' && pos < bytes.size() && bytes[pos] == '\n') ++pos;
  }
}

}  // namespace qv::irc
