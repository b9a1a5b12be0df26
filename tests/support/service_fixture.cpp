/*
 * Spawns the service on a port it picks itself and learns the URL by polling a ready file beside
 * the data folder. pid_ ties the calls together: above 0 there is a child to signal and reap, -1
 * means none, so stopping twice does nothing.
 */
#include "support/service_fixture.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

extern char** environ;

namespace qv::test {

std::string readServiceRoot(const std::filesystem::path& stateDir) {
  std::ifstream in(stateDir / "url");
  std::string url;
  std::getline(in, url);
  if (!url.empty() && url.back() != '/') url += '/';
  return url;
}

ServiceProcess::ServiceProcess(std::string exe, std::string dataDir, std::vector<std::string> extraArgs)
    : exe_(std::move(exe)), dataDir_(std::move(dataDir)), extraArgs_(std::move(extraArgs)) {}

ServiceProcess::~ServiceProcess() { stop(); }

bool ServiceProcess::start() {
  const std::string readyFile = dataDir_ + ".url";
  // A file left by an earlier start would otherwise be read as this one's URL.
  std::filesystem::remove(readyFile);
  std::vector<std::string> args = {exe_, "--host", "127.0.0.1", "--port", "0", "--data", dataDir_, "--ready-file",
                                   readyFile};
  args.insert(args.end(), extraArgs_.begin(), extraArgs_.end());
  // The pointers lead into the strings of args, so args must not change from here on.
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  if (posix_spawn(&pid_, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
    pid_ = -1;
    return false;
  }
  // Up to 200 polls with 50 ms pauses, about 10 seconds in all.
  for (int i = 0; i < 200; ++i) {
    std::ifstream in(readyFile);
    if (std::getline(in, url_) && !url_.empty()) return true;
    // WNOHANG returns at once; getting the pid back means the child has exited and is reaped.
    if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
      pid_ = -1;
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // pid_ is kept after a timeout, so stop() or the destructor still ends the child.
  return false;
}

void ServiceProcess::killHard() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

void ServiceProcess::stop() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

}  // namespace qv::test
