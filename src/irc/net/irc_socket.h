// The lobby's one TCP connection to the IRC server, event-driven: it reports
// the four socket events (connected, each complete line, disconnected, error)
// as signals and writes single lines. No automatic reconnection: after a
// drop the user connects again.
#pragma once

#include <QObject>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "irc/line_cutter.h"

class QTcpSocket;

namespace qv::irc {

class IrcSocket : public QObject {
  Q_OBJECT
 public:
  explicit IrcSocket(QObject* parent = nullptr);
  ~IrcSocket() override;

  // Opens the connection; any earlier one is dropped first. A numeric IPv4
  // host is used as the address (no name look-up). With `bindAddress` the
  // connection leaves from that local address (players on one machine then
  // come from different loopback addresses). A bad bind address or a failed
  // connect is reported by error().
  void connectTo(const QString& host, std::uint16_t port, const QString& bindAddress = {});

  // Writes one line as one write: the builders' lines end in their CR (one
  // is added when missing). Nothing is written, and the line counts as
  // refused, when the socket is not connected, when the line is longer than
  // the server takes (510 bytes before its end) or when it holds CR, LF or
  // NUL before its end.
  bool send(std::string_view line);

  // Writes what is pending, then closes (the server sees the lines sent
  // before, such as a quit). disconnected() follows.
  void disconnectGracefully();
  // Closes at once, dropping what was not yet written.
  void abort();

  bool isConnected() const;
  std::size_t refusedLines() const { return refused_; }
  std::size_t droppedLongLines() const { return cutter_.droppedLines(); }

 signals:
  void connected();
  // One complete line, without its line end.
  void lineReceived(const std::string& line);
  void disconnected();
  void error(const QString& what);

 private:
  void onReadyRead();
  void onError();
  void failLater(const QString& what);

  QTcpSocket* socket_;
  LineCutter cutter_;
  std::size_t refused_ = 0;
  // Counts connections, so that lines of a closed one are not handed out.
  std::uint64_t generation_ = 0;
  bool reported_ = false;
  bool binding_ = false;  // disconnected or error already signalled for this connection
};

}  // namespace qv::irc
