// quorvanta-service: the reference web service.
//
//   quorvanta-service --port 8080 --data DIR [--host 127.0.0.1] [--config FILE]
//                     [--ready-file FILE]
//   quorvanta-service --request-check TEXT
//   quorvanta-service --generate-key KEYFILE
//   quorvanta-service --sign-build FILE --key KEYFILE --build-version N
//   quorvanta-service --publish-build FILE --data DIR
//
// The request logic lives in core/ (ServiceCore); this file only wires it to
// HTTP (http_server.h, on libmicrohttpd), SQLite, the disk and libsodium.
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sodium.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <mutex>
#include <random>
#include <sstream>
#include <thread>

#include "core/access_log.h"
#include "core/client_address.h"
#include "core/multipart.h"
#include "core/service_core.h"
#include "file_store.h"
#include "http_server.h"
#include "password_vault.h"
#include "sqlite_store.h"
#include "web/build_signature.h"
#include "web/request_check.h"

namespace qv::service {
namespace {

// Calendar readings use the process's local time zone, while now() is a separate monotonic scale;
// values of the two can't be compared with each other.
class LocalClock final : public Clock {
 public:
  // localtime_r fills the caller's own struct, so threads asking at the same moment don't
  // overwrite each other's fields as they could with localtime's shared buffer. A date such as
  // 2031.04.09 takes ten characters and a terminator, which fits the 16-byte buffer.
  std::string today() override {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[16];
    std::strftime(text, sizeof text, "%Y.%m.%d", &local);
    return text;
  }
  std::chrono::steady_clock::time_point now() override { return std::chrono::steady_clock::now(); }
  // In a zone two hours ahead of UTC, the instant 0 reads as 02:00 on 1 January 1970 and gives
  // 7200. The value jumps with daylight saving changes, so use now() to measure elapsed time.
  std::int64_t localSeconds() override {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // timegm reads the local calendar fields as if they were UTC: seconds on
    // the local calendar's own scale.
    return static_cast<std::int64_t>(timegm(&local));
  }
};

class SeededRandom final : public RandomSource {
 public:
  // bound must be at least 1. The distribution includes both ends, hence the subtraction: below(6)
  // gives 0 to 5. A bound of 0 would wrap to 4294967295 and allow the whole range.
  std::uint32_t below(std::uint32_t bound) override {
    // Each draw changes the engine's state, so concurrent callers have to take turns.
    std::lock_guard lock(mutex_);
    return std::uniform_int_distribution<std::uint32_t>(0, bound - 1)(engine_);
  }

 private:
  std::mutex mutex_;
  std::mt19937 engine_{std::random_device{}()};
};

// An empty optional means the option was not given. That keeps an explicit --port 0 apart from no
// --port at all, and lets main choose its mode by which fields are set.
struct Options {
  std::optional<std::string> host;
  std::optional<int> port;
  std::optional<std::string> dataDir;
  std::optional<std::string> configFile;
  std::optional<std::string> readyFile;
  std::optional<std::string> requestCheckText;
  std::optional<std::string> generateKeyFile;
  std::optional<std::string> signBuildFile;
  std::optional<std::string> keyFile;
  std::optional<int> buildVersion;
  std::optional<std::string> publishBuildFile;
};

void usage(std::FILE* out) {
  std::fputs(
      "usage: quorvanta-service --data DIR [--port PORT] [--host HOST] [--config FILE] [--ready-file FILE]\n"
      "       quorvanta-service --request-check TEXT\n"
      "       quorvanta-service --generate-key KEYFILE\n"
      "       quorvanta-service --sign-build FILE --key KEYFILE --build-version N\n"
      "       quorvanta-service --publish-build FILE --data DIR\n"
      "  --port 0 picks a free port; --ready-file gets the service's base URL once it accepts connections.\n"
      "  --generate-key writes a new secret signing key (mode 0600, never over an existing file) and prints\n"
      "  its public key; --sign-build writes FILE.sig for build version N; --publish-build makes FILE and\n"
      "  FILE.sig the program the service offers, switched in one step.\n",
      out);
}

// Except for help, each option takes exactly the next argument as its value, and a repeated option
// keeps the last one. Returns nullopt after printing the reason. Which options belong together is
// not checked here but in main and loadConfig.
std::optional<Options> parseArguments(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // Tested before the check for a value, because help takes none and may be the last argument.
    if (arg == "--help" || arg == "-h") {
      usage(stdout);
      std::exit(0);
    }
    if (i + 1 >= argc) {
      std::fprintf(stderr, "quorvanta-service: %s needs a value\n", argv[i]);
      return std::nullopt;
    }
    // Moving i here makes the loop step over the value, so a value that starts with dashes is not
    // read as an option. From here on the option's own name is argv[i - 1].
    const std::string value = argv[++i];
    if (arg == "--host") {
      options.host = value;
    } else if (arg == "--port") {
      char* end = nullptr;
      const long port = std::strtol(value.c_str(), &end, 10);
      // strtol stops at the first character it can't use, so for "80x" end points at the x and the
      // value is refused. Empty text needs its own test, since end then already points at the
      // terminator. A number too large for long comes back as LONG_MAX and fails the range test.
      if (value.empty() || *end != '\0' || port < 0 || port > 65535) {
        std::fprintf(stderr, "quorvanta-service: bad port %s\n", value.c_str());
        return std::nullopt;
      }
      options.port = static_cast<int>(port);
    } else if (arg == "--data") {
      options.dataDir = value;
    } else if (arg == "--config") {
      options.configFile = value;
    } else if (arg == "--ready-file") {
      options.readyFile = value;
    } else if (arg == "--request-check") {
      options.requestCheckText = value;
    } else if (arg == "--generate-key") {
      options.generateKeyFile = value;
    } else if (arg == "--sign-build") {
      options.signBuildFile = value;
    } else if (arg == "--key") {
      options.keyFile = value;
    } else if (arg == "--build-version") {
      char* end = nullptr;
      const long version = std::strtol(value.c_str(), &end, 10);
      // The same parsing checks as for the port; "099" becomes 99 and falls below the range.
      if (value.empty() || *end != '\0' || version < 100 || version > 999) {
        std::fprintf(stderr, "quorvanta-service: a build version is three digits, not %s\n", value.c_str());
        return std::nullopt;
      }
      options.buildVersion = static_cast<int>(version);
    } else if (arg == "--publish-build") {
      options.publishBuildFile = value;
    } else {
      std::fprintf(stderr, "quorvanta-service: unknown option %s\n", argv[i - 1]);
      return std::nullopt;
    }
  }
  return options;
}

// Settings are layered: built-in defaults, then the file, then the command line. With port 8080 in
// the file and --port 0 given, the result is 0.
std::optional<ServiceConfig> loadConfig(const Options& options) {
  ConfigResult loaded;
  if (options.configFile) {
    std::ifstream in(*options.configFile, std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "quorvanta-service: cannot read %s\n", options.configFile->c_str());
      return std::nullopt;
    }
    std::stringstream text;
    text << in.rdbuf();
    loaded = parseConfig(text.str());
    // Reports all the errors before giving up, so that one run shows everything to correct in the
    // file.
    for (const auto& error : loaded.errors) {
      std::fprintf(stderr, "quorvanta-service: %s: %s\n", options.configFile->c_str(), error.c_str());
    }
    if (!loaded.errors.empty()) return std::nullopt;
  }
  ServiceConfig config = loaded.config;
  if (options.host) config.host = *options.host;
  if (options.port) config.port = *options.port;
  if (options.dataDir) config.dataDir = *options.dataDir;
  // Checked only after merging, because the directory may come from the file or from --data.
  if (config.dataDir.empty()) {
    std::fputs("quorvanta-service: --data DIR is required\n", stderr);
    return std::nullopt;
  }
  return config;
}

// This program, for its helpers: the running file even when a newer one was installed meanwhile.
std::string ownProgram() { return "/proc/self/exe"; }

// The processors this process may run on (a CPU set or container limits
// them below the machine's count).
unsigned processorCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  // A process pinned to 2 of 16 processors gets 2 here. If the call fails, the fallback is the
  // machine's count, which the standard allows to be 0 when unknown, so both paths enforce a
  // minimum of 1.
  if (sched_getaffinity(0, sizeof set, &set) == 0) return static_cast<unsigned>(std::max(1, CPU_COUNT(&set)));
  return std::max(1u, std::thread::hardware_concurrency());
}

// Writes beside the target and then renames, so a program polling for the file sees either no new
// file or the complete URL. The temporary name is in the same directory because a rename can't
// cross file systems.
void writeReadyFile(const std::string& path, const std::string& url) {
  const std::string temporary = path + ".tmp";
  {
    // The inner scope closes the stream, and so flushes the URL, before the rename makes the file
    // visible.
    std::ofstream out(temporary, std::ios::trunc);
    out << url << '\n';
  }
  std::filesystem::rename(temporary, path);
}

// Builds the service, serves until a stop signal, then shuts down. The lambdas and the core hold
// references to locals of this function, so declaration order matters: destruction runs backwards,
// and the server, declared last, goes before everything its threads use. Returns 1 if the server
// can't start; exceptions are left to main.
int run(const ServiceConfig& config, const std::optional<std::string>& readyFile) {
  std::filesystem::create_directories(config.dataDir);
  SqliteStore players(config.dataDir, config.synchronousFull, config.journalMaxEntries);
  DiskFileStore files(config.dataDir, config.programFile);
  const HashLimits hashing = hashLimits(config, processorCores());
  std::fprintf(stderr, "quorvanta-service: password hashing: %d at once (%d MiB), %zu more may wait\n",
               hashing.slots, hashing.slots * HashMemoryMiB, hashing.waiters);
  SodiumPasswordVault passwords(ownProgram(), hashing, std::chrono::seconds(config.hashWaitSeconds),
                                std::chrono::seconds(config.passwordCacheSeconds), config.passwordCacheEntries);
  LocalClock clock;
  SeededRandom random;
  // players is passed twice because the SQLite store fills two of the core's ports. The failure
  // text is a string_view, which need not end in a null byte, so its length is passed to the
  // format.
  const ServiceCore core(config, ServicePorts{players, files, passwords, clock, players, random, [](std::string_view why) {
    std::fprintf(stderr, "quorvanta-service: request failed: %.*s\n", static_cast<int>(why.size()), why.data());
  }});

  // With no header configured the list is empty, leaving the peer address as the only source.
  // Otherwise every occurrence of the header is passed on in arrival order.
  const auto clientAddress = [&](const HttpServerRequest& request) {
    const std::string& header = config.clientAddressHeader;
    return clientAddressOf(header, header.empty() ? std::vector<std::string_view>{} : request.headerValues(header),
                           request.peerAddress);
  };
  // Statuses without a body of their own, such as 405, 414 and 431, share the Malformed text but
  // keep their own number.
  const auto refusal = [](int status) {
    HttpReply reply;
    reply.status = status;
    reply.body = std::string(status == 413   ? reply::TooLarge
                             : status == 503 ? reply::Overloaded
                             : status == 500 ? reply::Internal
                                             : reply::Malformed);
    return reply;
  };
  // Translates a transport request into the core's form. It runs on the server's workers, possibly
  // several at once, so it keeps its state in locals and only reads what it captures.
  const auto handle = [&](const HttpServerRequest& request) {
    HttpRequest in;
    in.method = request.method;
    in.target = request.target;
    in.clientAddress = clientAddress(request);
    const auto type = request.headerValues("Content-Type");
    // If Content-Type is repeated, the last one decides, both here and for the boundary.
    if (!type.empty() && isMultipartFormData(type.back())) {
      // The upload scripts read their file from the part "userfile".
      const auto boundary = multipartBoundary(type.back());
      // A missing boundary and a body that won't parse both end as nullopt, so both get the same
      // 400 reply and never reach the core.
      auto parts = boundary ? parseMultipart(request.body, *boundary) : std::nullopt;
      if (!parts) {
        HttpReply broken;
        broken.status = 400;
        broken.body = std::string(reply::BadFile);
        return broken;
      }
      // The parts are moved rather than copied, since uploads can be large and parts is not used
      // again. in.body stays empty for multipart requests.
      for (auto& part : *parts) in.formParts.emplace_back(std::move(part.name), std::move(part.bytes));
    } else {
      in.body = request.body;
    }
    return core.handle(in);
  };
  // Stays empty when access logging is off, which the server accepts as no logger.
  HttpServer::Logger logger;
  if (config.accessLog) {
    logger = [&](const HttpServerRequest& request, int status) {
      // The line feed is joined on first so that the whole line goes out in one fwrite. The stream
      // is locked for each call, which keeps lines from different threads from mixing.
      const std::string line = accessLogLine(clientAddress(request), request.method, request.target, status) + "\n";
      std::fwrite(line.data(), 1, line.size(), stderr);
    };
  }

  HttpServer server;
  if (!server.start(config, handle, refusal, logger)) return 1;
  const bool ipv6 = config.host.find(':') != std::string::npos;
  const std::string url =
      "http://" + (ipv6 ? "[" + config.host + "]" : config.host) + ":" + std::to_string(server.port()) + "/";
  std::fprintf(stderr, "quorvanta-service: serving %s from %s\n", url.c_str(), config.dataDir.c_str());
  // Written only after start has succeeded, so whoever waits for the file can connect at once.
  if (readyFile) writeReadyFile(*readyFile, url);

  // SIGINT and SIGTERM are blocked in every thread and taken here.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  int signal = 0;
  // sigwait needs the signals blocked beforehand, which main does. One that arrived during startup
  // is still pending and makes this return immediately.
  sigwait(&stopSignals, &signal);
  // Queued requests finish inside this call, while the core and the stores still exist.
  server.stop();
  std::fputs("quorvanta-service: stopped\n", stderr);
  return 0;
}

// The secret key file: 128 hexadecimal digits and a line feed, readable by
// its owner only.
int generateKey(const std::string& path) {
  web::signing::PublicKey publicKey{};
  web::signing::SecretKey secretKey{};
  web::signing::generateKeyPair(publicKey, secretKey);
  const std::string text = web::signing::hexOf(secretKey) + "\n";
  // Wipes the raw key once its text form exists. A plain memset could be optimised away, as the
  // buffer is not read again.
  sodium_memzero(secretKey.data(), secretKey.size());
  // O_EXCL makes creation fail if the name exists, even as a symbolic link. Passing 0600 at
  // creation leaves no moment when others could open the file.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    std::fprintf(stderr, "quorvanta-service: cannot create %s: %s (an existing key is never replaced)\n", path.c_str(),
                 std::strerror(errno));
    return 1;
  }
  // A short write counts as failure, and fsync must succeed before the key is reported as made.
  const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) && ::fsync(fd) == 0;
  // close comes first in the condition so that the descriptor is released even when writing
  // failed.
  if (::close(fd) != 0 || !written) {
    std::fprintf(stderr, "quorvanta-service: cannot write %s\n", path.c_str());
    ::unlink(path.c_str());
    return 1;
  }
  // Only the public key goes to standard output, and only after the secret is stored, so a script
  // can capture it.
  std::printf("%s\n", web::signing::hexOf(publicKey).c_str());
  return 0;
}

std::optional<web::signing::SecretKey> readSecretKey(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    std::fprintf(stderr, "quorvanta-service: cannot read the key %s\n", path.c_str());
    return std::nullopt;
  }
  // The mask covers all group and other permission bits: 0640 leaves 040 and is refused, 0600
  // leaves 0.
  if ((info.st_mode & 077) != 0) {
    std::fprintf(stderr, "quorvanta-service: the key %s is open to other users (chmod 600 it)\n", path.c_str());
    return std::nullopt;
  }
  const auto text = readWholeFile(path, 1024);
  std::optional<web::signing::SecretKey> key;
  if (text) {
    // generateKey ends the file with a line feed, which has to go before parsing. The view points
    // into text, so text must outlive it.
    std::string_view hex = *text;
    while (!hex.empty() && (hex.back() == '\n' || hex.back() == '\r')) hex.remove_suffix(1);
    key = web::signing::parseSecretKey(hex);
  }
  if (!key) std::fprintf(stderr, "quorvanta-service: %s is not a signing key\n", path.c_str());
  return key;
}

// Hashes the build in pieces, signs the digest together with the version, and puts the result
// beside the build as FILE.sig, where publish looks for it.
int signBuild(const std::string& file, const std::string& keyFile, int version) {
  const auto key = readSecretKey(keyFile);
  if (!key) return 1;
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "quorvanta-service: cannot read %s\n", file.c_str());
    return 1;
  }
  web::signing::DigestBuilder digest;
  std::string buffer(1 << 16, '\0');
  while (in) {
    in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    // The last read usually comes up short and sets the fail state, yet its bytes count. A file of
    // 100000 bytes arrives as 65536 and then 34464; gcount gives the true size each time.
    digest.add(std::string_view(buffer.data(), static_cast<std::size_t>(in.gcount())));
  }
  // Reaching the end also sets failbit, so only bad() tells a real read error from a normal
  // finish. Without this test a partly read file would be signed.
  if (in.bad()) {
    std::fprintf(stderr, "quorvanta-service: cannot read %s\n", file.c_str());
    return 1;
  }
  const auto signature = web::signing::sign(*key, version, digest.finish());
  const std::filesystem::path path(file);
  // A bare file name has an empty parent path, so the current directory stands in. For out/app the
  // folder is out and the signature is app.sig.
  const std::string folder = path.has_parent_path() ? path.parent_path().string() : std::string(".");
  writeFileDurably(folder, path.filename().string() + ".sig", web::signing::signatureFileText(signature));
  std::fprintf(stderr, "quorvanta-service: signed %s as version %d (public key %s)\n", file.c_str(), version,
               web::signing::hexOf(web::signing::publicKeyOf(*key)).c_str());
  return 0;
}

// The signature file is read and parsed before publishBuild is called, so a build without one
// leaves the data directory untouched.
int publish(const std::string& file, const std::string& dataDir) {
  const auto signature = readWholeFile(file + ".sig", 4096);
  if (!signature || !web::signing::parseSignatureFile(*signature)) {
    std::fprintf(stderr, "quorvanta-service: %s.sig is missing or not a signature (sign the build first)\n",
                 file.c_str());
    return 1;
  }
  const std::string folder = publishBuild(dataDir, file);
  std::fprintf(stderr, "quorvanta-service: published %s as %s\n", file.c_str(), folder.c_str());
  return 0;
}

}  // namespace
}  // namespace qv::service

// Picks one mode and returns its exit code: outside the helper mode, 0 is success, 1 a failure
// while working, and 2 wrong arguments or configuration. The one-shot modes return before signals
// are blocked or the configuration is loaded.
int main(int argc, char** argv) {
  using namespace qv::service;
  // A hashing helper the service started (hash_helpers.h); never given by hand.
  if (argc == 3 && std::string_view(argv[1]) == "--hash-helper") return runHashHelper(std::atoi(argv[2]));
  const auto options = parseArguments(argc, argv);
  if (!options) {
    usage(stderr);
    return 2;
  }
  if (options->requestCheckText) {
    std::printf("%d\n", qv::web::requestCheckOf(*options->requestCheckText));
    return 0;
  }
  // If several of these are given, only one runs: key generation first, then signing, then
  // publishing.
  if (options->generateKeyFile || options->signBuildFile || options->publishBuildFile) {
    if (!qv::web::signing::startSodium()) {
      std::fputs("quorvanta-service: libsodium failed to start\n", stderr);
      return 1;
    }
    try {
      if (options->generateKeyFile) return generateKey(*options->generateKeyFile);
      if (options->signBuildFile) {
        if (!options->keyFile || !options->buildVersion) {
          std::fputs("quorvanta-service: --sign-build needs --key KEYFILE and --build-version N\n", stderr);
          return 2;
        }
        return signBuild(*options->signBuildFile, *options->keyFile, *options->buildVersion);
      }
      if (!options->dataDir) {
        std::fputs("quorvanta-service: --publish-build needs --data DIR\n", stderr);
        return 2;
      }
      return publish(*options->publishBuildFile, *options->dataDir);
    } catch (const std::exception& error) {
      std::fprintf(stderr, "quorvanta-service: %s\n", error.what());
      return 1;
    }
  }
  // Block the stop signals before any thread starts, so only the stopper sees them.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  // New threads inherit this mask, so it has to be set before run creates any.
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  ::signal(SIGPIPE, SIG_IGN);

  // Returns 1 when the library is already initialised, so only a negative result is a failure. It
  // must come before run, whose password vault draws a random key.
  if (sodium_init() < 0) {
    std::fputs("quorvanta-service: libsodium failed to start\n", stderr);
    return 1;
  }
  const auto config = loadConfig(*options);
  if (!config) return 2;
  try {
    // Startup steps such as creating the data directory or renaming the ready file report failure
    // by throwing, which becomes a message and exit code 1 here.
    return run(*config, options->readyFile);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "quorvanta-service: %s\n", error.what());
    return 1;
  }
}
