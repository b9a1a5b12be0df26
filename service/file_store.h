#pragma once
// Photos, archived games and the program file on disk.
//
// Every name on disk is made here: photos are named by the hexadecimal bytes
// of the player's name key, archived games by the time and random bytes. No
// text from a request ever becomes part of a path. Temporary files start
// with "." (never a name made for a stored file), so the sweep at start can
// tell them apart.
#include <cstdint>
#include <string>

#include "core/ports.h"

namespace qv::service {

class DiskFileStore final : public FileStore {
 public:
  // programFile empty means the published build,
  // <data>/bendras/current/Quorvanta.exe (see publishBuild).
  DiskFileStore(const std::string& dataDir, const std::string& programFile);

  std::string stagePhoto(Game game, std::string_view jpeg) override;
  void placePhoto(Game game, std::string_view key, std::string_view staged) override;
  void discardPhoto(Game game, std::string_view staged) override;
  void deletePhoto(Game game, std::string_view key) override;
  std::optional<std::string> readPhoto(Game game, std::string_view key) override;
  std::string storeArchive(Game game, std::string_view bytes) override;
  void removeArchive(Game game, std::string_view fileName) override;
  // Logs what it removed and moved to standard error.
  std::size_t removeOrphans(Game game, const IndexedArchive& indexed, const PhotoOwner& photoOwner) override;
  std::optional<FileStream> openProgramFile() override;
  std::optional<std::string> readProgramSignature() override;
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

// Publishes a signed build: `program` and `program`.sig are copied into a new
// folder <data>/bendras/builds/<time>-<random>/ as Quorvanta.exe and
// Quorvanta.exe.sig, and the link <data>/bendras/current is switched to it by
// one rename, so the service never offers a file with another file's
// signature. Older build folders are removed (a download already running
// keeps its open file). Returns the new folder; throws StorageError.
std::string publishBuild(const std::string& dataDir, const std::string& program);

// The whole file, at most maxBytes; nothing when it does not exist or is
// larger. Throws StorageError on a read error.
std::optional<std::string> readWholeFile(const std::string& path, std::uint64_t maxBytes);

}  // namespace qv::service
