// quorvanta-service: the reference web service.
//
//   quorvanta-service --port 8080 --data DIR [--host 127.0.0.1] [--config FILE]
//                     [--ready-file FILE]
//   quorvanta-service --request-check TEXT
//
// The request logic lives in core/ (ServiceCore); this file only wires it to
// HTTP (cpp-httplib), SQLite, the disk and libsodium.
#include <httplib.h>
#include <pthread.h>
#include <signal.h>
#include <sodium.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

#include "core/service_core.h"
#include "file_store.h"
#include "password_vault.h"
#include "sqlite_store.h"
#include "web/request_check.h"

namespace qv::service {
namespace {

class LocalClock final : public Clock {
 public:
  std::string today() override {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[16];
    std::strftime(text, sizeof text, "%Y.%m.%d", &local);
    return text;
  }
  std::chrono::steady_clock::time_point now() override { return std::chrono::steady_clock::now(); }
};

// httplib fixes the listen backlog at 5 when it binds; with many clients
// connecting at once that drops SYNs and costs them a second each. Listening
// again on the bound socket raises the backlog.
class HttpServer : public httplib::Server {
 public:
  bool raiseBacklog(int backlog) { return ::listen(svr_sock_, backlog) == 0; }
};

struct Options {
  std::optional<std::string> host;
  std::optional<int> port;
  std::optional<std::string> dataDir;
  std::optional<std::string> configFile;
  std::optional<std::string> readyFile;
  std::optional<std::string> requestCheckText;
};

void usage(std::FILE* out) {
  std::fputs(
      "usage: quorvanta-service --data DIR [--port PORT] [--host HOST] [--config FILE] [--ready-file FILE]\n"
      "       quorvanta-service --request-check TEXT\n"
      "  --port 0 picks a free port; --ready-file gets the service's base URL once it accepts connections.\n",
      out);
}

std::optional<Options> parseArguments(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      usage(stdout);
      std::exit(0);
    }
    if (i + 1 >= argc) {
      std::fprintf(stderr, "quorvanta-service: %s needs a value\n", argv[i]);
      return std::nullopt;
    }
    const std::string value = argv[++i];
    if (arg == "--host") {
      options.host = value;
    } else if (arg == "--port") {
      char* end = nullptr;
      const long port = std::strtol(value.c_str(), &end, 10);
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
    } else {
      std::fprintf(stderr, "quorvanta-service: unknown option %s\n", argv[i - 1]);
      return std::nullopt;
    }
  }
  return options;
}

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
    for (const auto& error : loaded.errors) {
      std::fprintf(stderr, "quorvanta-service: %s: %s\n", options.configFile->c_str(), error.c_str());
    }
    if (!loaded.errors.empty()) return std::nullopt;
  }
  ServiceConfig config = loaded.config;
  if (options.host) config.host = *options.host;
  if (options.port) config.port = *options.port;
  if (options.dataDir) config.dataDir = *options.dataDir;
  if (config.dataDir.empty()) {
    std::fputs("quorvanta-service: --data DIR is required\n", stderr);
    return std::nullopt;
  }
  if (config.maxConcurrentHashes == 0) {
    config.maxConcurrentHashes = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  }
  return config;
}

std::string clientAddress(const ServiceConfig& config, const httplib::Request& request) {
  if (!config.clientAddressHeader.empty() && request.has_header(config.clientAddressHeader.c_str())) {
    std::string forwarded = request.get_header_value(config.clientAddressHeader.c_str());
    forwarded = forwarded.substr(0, forwarded.find(','));
    const auto first = forwarded.find_first_not_of(' ');
    const auto last = forwarded.find_last_not_of(' ');
    if (first != std::string::npos && last - first < 64) return forwarded.substr(first, last - first + 1);
  }
  return request.remote_addr;
}

void writeReadyFile(const std::string& path, const std::string& url) {
  const std::string temporary = path + ".tmp";
  {
    std::ofstream out(temporary, std::ios::trunc);
    out << url << '\n';
  }
  std::filesystem::rename(temporary, path);
}

int run(const ServiceConfig& config, const std::optional<std::string>& readyFile) {
  std::filesystem::create_directories(config.dataDir);
  SqliteStore players(config.dataDir, config.synchronousFull, config.journalMaxEntries);
  DiskFileStore files(config.dataDir, config.programFile);
  SodiumPasswordVault passwords(config.maxConcurrentHashes, std::chrono::seconds(config.hashWaitSeconds),
                                std::chrono::seconds(config.passwordCacheSeconds),
                                config.passwordCacheEntries);
  LocalClock clock;
  const ServiceCore core(config, ServicePorts{players, files, passwords, clock, [](std::string_view why) {
    std::fprintf(stderr, "quorvanta-service: request failed: %.*s\n", static_cast<int>(why.size()), why.data());
  }});

  HttpServer server;
  const auto threads = static_cast<std::size_t>(config.threads);
  server.new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
  server.set_payload_max_length(MaxBodyBytes);
  server.set_keep_alive_max_count(100000);
  server.set_keep_alive_timeout(5);
  server.set_read_timeout(10);
  server.set_write_timeout(30);
  server.set_tcp_nodelay(true);

  auto respond = [&](const httplib::Request& request, httplib::Response& response, HttpRequest in) {
    in.method = request.method;
    in.target = request.target;
    in.clientAddress = clientAddress(config, request);
    HttpReply out = core.handle(in);
    response.status = out.status;
    response.set_content(std::move(out.body), out.contentType.c_str());
    if (config.accessLog) {
      // The path only: query strings carry passwords.
      std::fprintf(stderr, "%s %s %s %d\n", in.clientAddress.c_str(), request.method.c_str(), request.path.c_str(),
                   out.status);
    }
  };

  // Every GET (and HEAD) goes to the core before httplib's own routing, which
  // would match paths by std::regex.
  server.set_pre_routing_handler([&](const httplib::Request& request, httplib::Response& response) {
    if (request.method != "GET" && request.method != "HEAD") return httplib::Server::HandlerResponse::Unhandled;
    respond(request, response, {});
    return httplib::Server::HandlerResponse::Handled;
  });
  // The two upload scripts take a body: read here, all parts together within
  // the size bound. httplib parses a multipart body itself and only offers it
  // part by part.
  const auto upload = [&](const httplib::Request& request, httplib::Response& response,
                          const httplib::ContentReader& reader) {
    HttpRequest in;
    std::size_t total = 0;
    bool refused = false;
    auto take = [&](std::string& into, const char* data, std::size_t length) {
      total += length;
      if (total > MaxBodyBytes) {
        refused = true;
        return false;
      }
      into.append(data, length);
      return true;
    };
    bool complete = false;
    if (request.is_multipart_form_data()) {
      complete = reader(
          [&](const httplib::MultipartFormData& part) {
            if (in.formParts.size() >= 8) {
              refused = true;
              return false;
            }
            in.formParts.emplace_back(part.name, std::string());
            return true;
          },
          [&](const char* data, std::size_t length) { return take(in.formParts.back().second, data, length); });
    } else {
      complete = reader([&](const char* data, std::size_t length) { return take(in.body, data, length); });
    }
    if (!complete) {
      // Too large (counted here, or refused by httplib from Content-Length), or a broken body.
      const bool tooLarge = refused || response.status == 413;
      response.status = tooLarge ? 413 : 400;
      response.set_content(std::string(tooLarge ? reply::TooLarge : reply::BadFile),
                           std::string(ProtocolType).c_str());
      return;
    }
    respond(request, response, std::move(in));
  };
  server.Post(R"(/php-(pool|snooker)/upload\.php)", upload);
  server.Post(R"(/php-(pool|snooker)/foto/uploadfoto\.php)", upload);
  server.set_error_handler([](const httplib::Request&, httplib::Response& response) {
    if (response.body.empty()) {
      const std::string_view body = response.status == 413 ? reply::TooLarge
                                    : response.status == 404 ? reply::NotFound
                                                             : reply::Malformed;
      response.set_content(std::string(body), std::string(ProtocolType).c_str());
    }
  });
  server.set_exception_handler([](const httplib::Request&, httplib::Response& response, std::exception_ptr thrown) {
    try {
      if (thrown) std::rethrow_exception(thrown);
    } catch (const std::exception& error) {
      std::fprintf(stderr, "quorvanta-service: request failed: %s\n", error.what());
    } catch (...) {
      std::fputs("quorvanta-service: request failed\n", stderr);
    }
    response.status = 500;
    response.set_content(std::string(reply::Internal), std::string(ProtocolType).c_str());
  });

  // httplib's default also sets SO_REUSEPORT, which lets a second service
  // bind the same port and silently take half of the requests: a service
  // started twice must fail instead.
  server.set_socket_options([](socket_t sock) {
    int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  });
  int port = config.port;
  if (port == 0) {
    port = server.bind_to_any_port(config.host);
    if (port <= 0) {
      std::fprintf(stderr, "quorvanta-service: cannot listen on %s\n", config.host.c_str());
      return 1;
    }
  } else if (!server.bind_to_port(config.host, port)) {
    std::fprintf(stderr, "quorvanta-service: cannot listen on %s:%d\n", config.host.c_str(), port);
    return 1;
  }
  server.raiseBacklog(config.listenBacklog);
  const bool ipv6 = config.host.find(':') != std::string::npos;
  const std::string url =
      "http://" + (ipv6 ? "[" + config.host + "]" : config.host) + ":" + std::to_string(port) + "/";
  std::fprintf(stderr, "quorvanta-service: serving %s from %s\n", url.c_str(), config.dataDir.c_str());

  // SIGINT and SIGTERM stop the server from a thread of its own (a signal
  // handler may not call into it).
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  std::thread stopper([&] {
    int signal = 0;
    sigwait(&stopSignals, &signal);
    server.stop();
  });

  if (readyFile) writeReadyFile(*readyFile, url);
  const bool listened = server.listen_after_bind();
  if (!listened) std::fputs("quorvanta-service: listening failed\n", stderr);
  // Wake the stopper if the server ended on its own.
  pthread_kill(stopper.native_handle(), SIGTERM);
  stopper.join();
  std::fputs("quorvanta-service: stopped\n", stderr);
  return listened ? 0 : 1;
}

}  // namespace
}  // namespace qv::service

int main(int argc, char** argv) {
  using namespace qv::service;
  const auto options = parseArguments(argc, argv);
  if (!options) {
    usage(stderr);
    return 2;
  }
  if (options->requestCheckText) {
    std::printf("%d\n", qv::web::requestCheckOf(*options->requestCheckText));
    return 0;
  }
  // Block the stop signals before any thread starts, so only the stopper sees them.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  ::signal(SIGPIPE, SIG_IGN);

  if (sodium_init() < 0) {
    std::fputs("quorvanta-service: libsodium failed to start\n", stderr);
    return 1;
  }
  const auto config = loadConfig(*options);
  if (!config) return 2;
  try {
    return run(*config, options->readyFile);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "quorvanta-service: %s\n", error.what());
    return 1;
  }
}
