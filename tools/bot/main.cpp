// quorvanta-bot: a headless player of the lobby (bot_options.h for its
// command line).
#include <QCoreApplication>
#include <QTimer>
#include <iostream>
#include <string>
#include <variant>
#include <vector>

#include "bot.h"
#include "bot_options.h"

int main(int argc, char** argv) {
  using namespace qv::bot;
  const std::vector<std::string> args(argv + 1, argv + argc);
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
