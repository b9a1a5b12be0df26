#include "hash_helpers.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sodium.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <stdexcept>

extern char** environ;

namespace qv::service {
namespace {

// A request: the operation, the password's length (two bytes, low first),
// the password, then (to verify) the stored hash. A reply: a status byte,
// then (for a hash) the hash string.
constexpr char Hash = 'h';
constexpr char Verify = 'v';
constexpr char Matches = '1';
constexpr char DoesNotMatch = '0';
constexpr char Hashed = 'H';
constexpr char Failed = 'e';
constexpr std::size_t MaxMessage = 4096;
// A run takes a tenth of a second unhurried; a helper silent this long is stuck.
constexpr int ReplyTimeoutMs = 60000;
// The helper's socket in the helper.
constexpr int HelperFd = 3;

std::string request(char operation, std::string_view password, std::string_view storedHash = {}) {
  std::string message(1, operation);
  message += static_cast<char>(password.size() & 0xFF);
  message += static_cast<char>((password.size() >> 8) & 0xFF);
  message += password;
  message += storedHash;
  return message;
}

std::string serve(std::string_view message) {
  if (message.size() < 3) return std::string(1, Failed);
  const std::size_t length = static_cast<unsigned char>(message[1]) | static_cast<unsigned char>(message[2]) << 8;
  if (message.size() < 3 + length) return std::string(1, Failed);
  const std::string_view password = message.substr(3, length);
  if (message[0] == Hash) {
    char hash[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(hash, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0) {
      return std::string(1, Failed);
    }
    return std::string(1, Hashed) + hash;
  }
  if (message[0] == Verify) {
    // libsodium wants a NUL-terminated hash string.
    const std::string stored(message.substr(3 + length));
    return std::string(1, crypto_pwhash_str_verify(stored.c_str(), password.data(), password.size()) == 0
                              ? Matches
                              : DoesNotMatch);
  }
  return std::string(1, Failed);
}

}  // namespace

HashHelpers::HashHelpers(std::string program, int count) : program_(std::move(program)) {
  helpers_.resize(static_cast<std::size_t>(count));
  for (Helper& helper : helpers_) start(helper);
}

HashHelpers::~HashHelpers() {
  // A helper ends when its socket closes; SIGKILL only for one that is stuck.
  for (Helper& helper : helpers_) {
    if (helper.socket >= 0) ::close(helper.socket);
    helper.socket = -1;
  }
  for (Helper& helper : helpers_) {
    if (helper.pid <= 0) continue;
    for (int i = 0; i < 100 && ::waitpid(helper.pid, nullptr, WNOHANG) == 0; ++i) ::usleep(10000);
    finish(helper);
  }
}

void HashHelpers::start(Helper& helper) {
  int fds[2];
  if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds) != 0) {
    throw std::runtime_error("cannot make a socket pair for a hashing helper");
  }
  // dup2 onto itself would keep close-on-exec: keep the helper's end off fd 3.
  if (fds[1] == HelperFd) {
    const int moved = ::fcntl(fds[1], F_DUPFD_CLOEXEC, HelperFd + 1);
    ::close(fds[1]);
    fds[1] = moved;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], HelperFd);
  posix_spawn_file_actions_addclosefrom_np(&actions, HelperFd + 1);
  std::string fd = std::to_string(HelperFd);
  std::string option = "--hash-helper";
  char* argv[] = {program_.data(), option.data(), fd.data(), nullptr};
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, program_.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  if (spawned != 0) {
    ::close(fds[0]);
    throw std::runtime_error("cannot start the hashing helper " + program_);
  }
  helper.pid = pid;
  helper.socket = fds[0];
}

void HashHelpers::finish(Helper& helper) {
  if (helper.socket >= 0) ::close(helper.socket);
  helper.socket = -1;
  if (helper.pid > 0) {
    ::kill(helper.pid, SIGKILL);
    ::waitpid(helper.pid, nullptr, 0);
  }
  helper.pid = -1;
}

std::optional<std::string> HashHelpers::exchange(int slot, const std::string& message) {
  Helper& helper = helpers_.at(static_cast<std::size_t>(slot));
  // A helper that died (killed for memory, say) is replaced and asked again once.
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (helper.socket < 0) {
      try {
        start(helper);
      } catch (const std::runtime_error&) {
        return std::nullopt;
      }
    }
    if (::send(helper.socket, message.data(), message.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(message.size())) {
      pollfd wait{helper.socket, POLLIN, 0};
      int ready = -1;
      do {
        ready = ::poll(&wait, 1, ReplyTimeoutMs);
      } while (ready < 0 && errno == EINTR);
      if (ready == 1) {
        char reply[512];
        const ssize_t got = ::recv(helper.socket, reply, sizeof reply, 0);
        if (got > 0) return std::string(reply, static_cast<std::size_t>(got));
      }
    }
    finish(helper);
  }
  return std::nullopt;
}

std::optional<std::string> HashHelpers::hash(int slot, std::string_view password) {
  if (3 + password.size() > MaxMessage) return std::nullopt;
  const auto reply = exchange(slot, request(Hash, password));
  if (!reply || reply->empty() || (*reply)[0] != Hashed) return std::nullopt;
  return reply->substr(1);
}

std::optional<bool> HashHelpers::verify(int slot, std::string_view storedHash, std::string_view password) {
  if (3 + password.size() + storedHash.size() > MaxMessage) return false;  // no such hash is ever stored
  const auto reply = exchange(slot, request(Verify, password, storedHash));
  if (!reply || reply->size() != 1 || ((*reply)[0] != Matches && (*reply)[0] != DoesNotMatch)) return std::nullopt;
  return (*reply)[0] == Matches;
}

int runHashHelper(int fd) {
  // It ends when the service closes the socket (or dies): a stop signal to
  // the whole process group must not fail the hashes the service still finishes.
  ::signal(SIGINT, SIG_IGN);
  ::signal(SIGTERM, SIG_IGN);
  if (sodium_init() < 0) return 1;
  char buffer[MaxMessage];
  for (;;) {
    const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
    if (got == 0) return 0;
    if (got < 0) {
      if (errno == EINTR) continue;
      return 1;
    }
    const std::string reply = serve(std::string_view(buffer, static_cast<std::size_t>(got)));
    if (::send(fd, reply.data(), reply.size(), MSG_NOSIGNAL) < 0) return 1;
  }
}

}  // namespace qv::service
