// quorvanta-bot: a headless player of the lobby (bot_options.h for its
// command line).
#include <QCoreApplication>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <string>
#include <variant>
#include <vector>

#include "bot.h"
#include "bot_options.h"

int main(int argc, char** argv) {
  using namespace qv::bot;
  std::vector<std::string> args(argv + 1, argv + argc);
  // The password may come from the environment instead, out of sight of
  // other users' process lists.
  if (const char* password = std::getenv("QUORVANTA_BOT_PASSWORD");
      password && std::find(args.begin(), args.end(), "--password") == args.end()) {
    args.push_back("--password");
    args.push_back(password);
  }
  const ParsedCommandLine parsed = parseBotCommandLine(args);
  if (std::holds_alternative<HelpRequested>(parsed)) {
    std::cout << botUsage();
    return ExitDone;
  }
  if (const auto* error = std::get_if<UsageError>(&parsed)) {
    std::cerr << "quorvanta-bot: " << error->message << "\n(quorvanta-bot --help shows the options)\n";
    return ExitBadCommandLine;
  }
  QCoreApplication app(argc, argv);
  Bot bot(std::get<BotOptions>(parsed));
  QObject::connect(&bot, &Bot::finished, &app, [](int status) { QCoreApplication::exit(status); });
  QTimer::singleShot(0, &bot, &Bot::start);
  return app.exec();
}
