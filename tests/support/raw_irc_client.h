// A raw IRC user on a QTcpSocket bound to a loopback address of its own
// (so the server sees another computer), for the tests that play the other
// side of the wire by hand: it registers, joins, sends any line and keeps
// every line it reads. The event loop runs while it waits.
#pragma once

#include <QHostAddress>
#include <QTcpSocket>
#include <QTest>
#include <functional>
#include <string>
#include <vector>

#include "irc/line_cutter.h"
#include "irc/message.h"
#include "support/ngircd_server.h"

namespace qv::test {

// Long enough for a loaded machine; only reached when something is missing.
inline constexpr int WireWaitMs = 20000;

// Runs the event loop until `condition` holds or the time is up.
inline bool waitUntil(const std::function<bool()>& condition, int timeoutMs = WireWaitMs) {
  return QTest::qWaitFor(condition, timeoutMs);
}

// A plain IRC user: registers, joins, sends any line, keeps every line read.
class RawIrcClient {
 public:
  explicit RawIrcClient(const char* bindAddress) { socket_.bind(QHostAddress(QString::fromLatin1(bindAddress))); }

  bool connectTo(int port) {
    socket_.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(port));
    QObject::connect(&socket_, &QTcpSocket::readyRead, [this] {
      const QByteArray bytes = socket_.readAll();
      const std::size_t before = lines_.size();
      cutter_.feed(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), lines_);
      if (!reaction_) return;
      for (std::size_t i = before; i < lines_.size(); ++i)
        if (const auto message = irc::parseLine(lines_[i])) reaction_(*message);
    });
    return socket_.waitForConnected(WireWaitMs);
  }
  void send(const std::string& line) {
    socket_.write(QByteArray::fromStdString(line + "\r\n"));
    socket_.flush();
  }
  // Registers under `ircNick` and waits for the welcome.
  bool registerAs(const std::string& ircNick, const std::string& user = "raw") {
    send("user " + user + " a2 a3 a4");
    send("nick " + ircNick);
    return waitForLine([](const irc::Message& m) { return m.numeric() == 1; });
  }
  // Becomes the test server's IRC operator (support/ngircd_server.h): the
  // channel operator of each lobby channel it joins afterwards.
  bool becomeOperator() {
    send("oper " + std::string(NgircdServer::OperatorName) + " " + std::string(NgircdServer::OperatorPassword));
    return waitForLine([](const irc::Message& m) { return m.numeric() == 381; });
  }
  bool join(const std::string& channel) {
    send("join " + channel);
    return waitForLine([](const irc::Message& m) { return m.numeric() == 366; });
  }
  // Waits for a line, from the first one not yet looked at.
  bool waitForLine(const std::function<bool(const irc::Message&)>& wanted, int timeoutMs = WireWaitMs) {
    return waitUntil(
        [&] {
          while (next_ < lines_.size()) {
            const auto message = irc::parseLine(lines_[next_++]);
            if (message && wanted(*message)) return true;
          }
          return false;
        },
        timeoutMs);
  }
  // Called for every line as it is read, also while the program under test
  // runs an event loop of its own (a shot's pauses): the way to answer
  // within a moment, as a peer on another computer would.
  void setReaction(std::function<void(const irc::Message&)> reaction) { reaction_ = std::move(reaction); }
  void drop() { socket_.abort(); }
  const std::vector<std::string>& lines() const { return lines_; }

 private:
  QTcpSocket socket_;
  irc::LineCutter cutter_;
  std::vector<std::string> lines_;
  std::size_t next_ = 0;
  std::function<void(const irc::Message&)> reaction_;
};

}  // namespace qv::test
