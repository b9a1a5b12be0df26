#pragma once
// Photos, archived games and the program file on disk.
//
// Every name on disk is made here: photos are named by the hexadecimal bytes
// of the player's name key, archived games by the time and random bytes. No
// text from a request ever becomes part of a path.
#include <string>

#include "core/ports.h"

namespace qv::service {

class DiskFileStore final : public FileStore {
 public:
  // programFile empty means <data>/bendras/Quorvanta.exe.
  DiskFileStore(const std::string& dataDir, const std::string& programFile);

  void storePhoto(Game game, std::string_view key, std::string_view jpeg) override;
  void deletePhoto(Game game, std::string_view key) override;
  std::optional<std::string> readPhoto(Game game, std::string_view key) override;
  std::string storeArchive(Game game, std::string_view bytes) override;
  std::optional<std::string> readProgramFile(bool signature) override;
  std::optional<std::uint64_t> programSize() override;

 private:
  std::string folder(Game game, const char* kind) const;
  std::string photoPath(Game game, std::string_view key) const;

  std::string dataDir_;
  std::string programFile_;
};

// Writes a file so that it is either absent or complete after a crash: a
// temporary file in the same folder, fsync, rename over the target, fsync of
// the folder. Throws StorageError.
void writeFileDurably(const std::string& folder, const std::string& name, std::string_view bytes);

}  // namespace qv::service
