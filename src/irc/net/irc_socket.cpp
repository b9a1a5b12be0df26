/*
 * Wraps one QTcpSocket that is reused for each connection: received bytes pass through cutter_ and
 * leave as lineReceived, and outgoing lines are checked before they are written. reported_ lets at
 * most one disconnected() or error() out per connection. generation_ rises with each connectTo, so
 * queued failures and leftover lines of an earlier connection are dropped.
 */
#include "irc/net/irc_socket.h"

#include <QHostAddress>
#include <QMetaObject>
#include <QPointer>
#include <QTcpSocket>
#include <vector>

#include "irc/commands.h"

namespace qv::irc {

IrcSocket::IrcSocket(QObject* parent) : QObject(parent), socket_(new QTcpSocket(this)) {
  connect(socket_, &QTcpSocket::connected, this, [this] { emit connected(); });
  connect(socket_, &QTcpSocket::readyRead, this, &IrcSocket::onReadyRead);
  connect(socket_, &QTcpSocket::disconnected, this, [this] {
    if (reported_) return;
    reported_ = true;
    emit disconnected();
  });
  connect(socket_, &QTcpSocket::errorOccurred, this, &IrcSocket::onError);
}

IrcSocket::~IrcSocket() {
  // No signals to a half-destroyed owner.
  socket_->disconnect(this);
  socket_->abort();
}

void IrcSocket::connectTo(const QString& host, std::uint16_t port, const QString& bindAddress) {
  // An earlier connection ends silently: its owner is starting over.
  reported_ = true;
  socket_->abort();
  ++generation_;
  reported_ = false;
  cutter_.reset();

  if (!bindAddress.isEmpty()) {
    const QHostAddress local(bindAddress);
    if (local.isNull()) {
      failLater(QStringLiteral("not an address to connect from: ") + bindAddress);
      return;
    }
    binding_ = true;
    // Port 0 leaves the choice of port to the system. binding_ is set around the call because the
    // socket can signal its error from inside bind, and onError must stay quiet then.
    const bool bound = socket_->bind(local, 0);
    binding_ = false;
    if (!bound) {
      failLater(QStringLiteral("cannot connect from ") + bindAddress + QStringLiteral(": ") + socket_->errorString());
      return;
    }
  }
  const QHostAddress numeric(host);
  if (!numeric.isNull())
    socket_->connectToHost(numeric, port);
  else
    socket_->connectToHost(host, port);
}

void IrcSocket::failLater(const QString& what) {
  const std::uint64_t generation = generation_;
  // Queued, so error() comes from the event loop after connectTo has returned. If connectTo runs
  // again first, generation_ has moved on, say from 1 to 2, and the old failure is dropped.
  QMetaObject::invokeMethod(
      this,
      [this, what, generation] {
        if (generation != generation_ || reported_) return;
        reported_ = true;
        emit error(what);
      },
      Qt::QueuedConnection);
}

bool IrcSocket::isConnected() const { return socket_->state() == QAbstractSocket::ConnectedState; }

bool IrcSocket::send(std::string_view line) {
  // One final CR is taken off before the checks, so it counts neither as a control character nor
  // towards MaxLineBytes; LineEnd is then added to every accepted line.
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  const bool clean = line.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
  if (!isConnected() || line.empty() || line.size() > MaxLineBytes || !clean) {
    ++refused_;
    return false;
  }
  std::string bytes(line);
  bytes += LineEnd;
  // True means that the socket took all the bytes, not that the server has received them.
  return socket_->write(bytes.data(), static_cast<qint64>(bytes.size())) == static_cast<qint64>(bytes.size());
}

void IrcSocket::disconnectGracefully() {
  if (socket_->state() == QAbstractSocket::UnconnectedState) return;
  socket_->disconnectFromHost();
}

void IrcSocket::abort() {
  // Read before the abort, which leaves the socket unconnected. If the abort itself signals the
  // disconnection, reported_ is already set below and no second signal goes out.
  const bool wasOpen = socket_->state() != QAbstractSocket::UnconnectedState;
  socket_->abort();
  if (wasOpen && !reported_) {
    reported_ = true;
    emit disconnected();
  }
}

void IrcSocket::onReadyRead() {
  const QByteArray bytes = socket_->readAll();
  std::vector<std::string> lines;
  cutter_.feed(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), lines);
  const std::uint64_t generation = generation_;
  // Turns null when a handler deletes this object, so it is tested before any member is read.
  const QPointer<IrcSocket> alive(this);
  for (const std::string& line : lines) {
    emit lineReceived(line);
    // A handler may have closed or replaced the connection, or deleted us.
    if (!alive || generation != generation_ || reported_) return;
  }
}

void IrcSocket::onError() {
  // The server closing the connection is the disconnected event, not an error.
  if (socket_->error() == QAbstractSocket::RemoteHostClosedError) return;
  // A failed bind is reported once, with the address, by connectTo.
  if (reported_ || binding_) return;
  // Set before the signal, so that a handler calling abort() does not get disconnected() as well.
  reported_ = true;
  emit error(socket_->errorString());
}

}  // namespace qv::irc
