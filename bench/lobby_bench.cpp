// The lobby's player list under a big names batch: 2,000 players made into
// list items, sorted, and shown in the lobby window's list (offscreen), and
// one more player joining a full list.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QApplication>
#include <QListWidget>
#include <QTemporaryDir>
#include <string>
#include <vector>

#include "files/local_lists.h"
#include "files/settings.h"
#include "irc/nick.h"
#include "lobby/player_list.h"
#include "lobby/ui/lobby_window.h"

namespace {

constexpr int BatchSize = 2000;

std::vector<std::string> namesBatch() {
  std::vector<std::string> items;
  items.reserve(BatchSize);
  for (int i = 0; i < BatchSize; ++i) {
    // Names and ratings spread over the list; every seventh player in a game.
    const int k = (i * 7919) % BatchSize;
    const qv::irc::PlayerNick nick{"player" + std::to_string(k), 1001 + (k * 37) % 2000, i % 7 == 0};
    items.push_back(nick.listItem());
  }
  return items;
}

void BM_SortNamesBatch(benchmark::State& state) {
  const std::vector<std::string> batch = namesBatch();
  const auto mode = static_cast<qv::lobby::SortMode>(state.range(0));
  for (auto _ : state) {
    std::vector<std::string> items = batch;
    qv::lobby::sortPlayerList(items, mode);
    benchmark::DoNotOptimize(items.data());
  }
}
BENCHMARK(BM_SortNamesBatch)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);

// Made once: the lobby window as the program shows it.
qv::lobby::LobbyWindow& lobby() {
  static qv::lobby::LobbyWindow* window = [] {
    auto* w = new qv::lobby::LobbyWindow(qv::files::Settings{}, qv::files::DeveloperFlags{});
    w->resize(840, 500);
    w->show();
    QApplication::processEvents();
    return w;
  }();
  return *window;
}

// The batch sorted, the list rebuilt and its visible rows painted.
void BM_NamesBatchShownInLobby(benchmark::State& state) {
  const std::vector<std::string> batch = namesBatch();
  qv::lobby::LobbyWindow& window = lobby();
  auto* list = window.findChild<QListWidget*>("playerList");
  for (auto _ : state) {
    window.setPlayers(batch);
    list->viewport()->repaint();
  }
}
BENCHMARK(BM_NamesBatchShownInLobby)->Unit(benchmark::kMillisecond);

// One player joins a lobby of 2,000 and leaves again.
void BM_JoinAndLeaveFullLobby(benchmark::State& state) {
  qv::lobby::LobbyWindow& window = lobby();
  window.setPlayers(namesBatch());
  auto* list = window.findChild<QListWidget*>("playerList");
  for (auto _ : state) {
    window.insertPlayer("newcomer^1555");
    list->viewport()->repaint();
    window.removePlayer("newcomer^1555");
  }
}
BENCHMARK(BM_JoinAndLeaveFullLobby)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  QTemporaryDir home;
  ::setenv("QUORVANTA_HOME", home.path().toLocal8Bit().constData(), 1);
  if (!::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
