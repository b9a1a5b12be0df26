/*
 * Resolves the data folder from environment variables, then the user database, and tries to create
 * it before returning the path. Both folder getters drop ensureDir's result, so a returned path
 * does not prove that the folder exists. No path is cached: a changed variable counts from the
 * next call.
 */
#include "home.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <system_error>

namespace qv::files {
namespace {

std::string envOrEmpty(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

std::filesystem::path userHome() {
  std::string home = envOrEmpty("HOME");
  if (!home.empty()) return home;
  // No HOME (service accounts, stripped environments): ask the user database.
  if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
  return std::filesystem::path(".");
}

}  // namespace

bool ensureDir(const std::filesystem::path& dir) {
  std::error_code ec;
  if (std::filesystem::is_directory(dir, ec)) return true;
  std::filesystem::create_directories(dir, ec);
  // create_directories also returns false for a folder that already exists, so the answer comes
  // from a fresh check.
  return std::filesystem::is_directory(dir, ec);
}

std::filesystem::path homeDir() {
  std::filesystem::path dir;
  if (std::string own = envOrEmpty("QUORVANTA_HOME"); !own.empty()) {
    dir = own;
  } else if (std::filesystem::path xdg = envOrEmpty("XDG_DATA_HOME"); xdg.is_absolute()) {
    dir = xdg / "quorvanta";
  } else {
    dir = userHome() / ".local" / "share" / "quorvanta";
  }
  ensureDir(dir);
  return dir;
}

std::filesystem::path gamesDir() {
  std::filesystem::path dir = homeDir() / "games";
  ensureDir(dir);
  return dir;
}

}  // namespace qv::files
