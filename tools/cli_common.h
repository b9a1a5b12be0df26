// What the commands of the headless tool share: the parsed command line, the
// usage error, JSON helpers and table set-up. Internal to the tool.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "sim/table_state.h"

namespace qv::cli::detail {

// A malformed command line: the message is printed with a hint, exit 2.
struct UsageError {
  std::string message;
};

struct Options {
  std::string command;
  std::optional<sim::GameKind> game;
  std::optional<int> seed;
  std::optional<std::string> positionsFile;
  std::optional<int> pottedCounter;         // with --positions: balls potted so far in the game
  std::optional<sim::PhysicsSettings> physics;  // --physics; the built-in numbers when absent
  bool json = false;
  std::vector<std::string> shots;  // the remaining words (shot texts, files)
  // game
  std::optional<int> view;
  std::optional<std::string> foulChoice;
  std::optional<std::string> recordFile;
  std::optional<std::string> lang;
};

const char* gameName(sim::GameKind k);
std::string jsonString(const std::string& s);
std::string jsonBalls(const sim::TableState& s);
void printBalls(std::ostream& out, const sim::TableState& s);
// Sets up the table from --seed or --positions (with --potted-counter) and
// --physics; returns false after printing an error for an unreadable or
// malformed positions file.
bool setUpTable(const Options& o, sim::TableState& s, std::ostream& err);

int commandGame(const Options& o, std::ostream& out, std::ostream& err);
int commandRecord(const Options& o, std::ostream& out, std::ostream& err);

}  // namespace qv::cli::detail
