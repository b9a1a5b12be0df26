// The desktop's file type for game records: a shared-mime-info package that
// names ".qvnt" files "Quorvanta document", and a desktop entry that opens
// them with this program (its first argument is the record). Written into the
// user's data folder at every start, so a moved program keeps working.
#pragma once

#include <filesystem>
#include <string>

namespace qv::files {

inline constexpr const char* RecordMimeType = "application/x-quorvanta-document";

struct FileTypeRegistration {
  bool written = false;       // both files are in place with the current program
  bool newlyRegistered = false;  // the type was not known before: refresh the caches
};

// `dataHome` is the folder of the user's desktop data ($XDG_DATA_HOME, or
// ~/.local/share); `program` the running executable's full path.
FileTypeRegistration registerRecordFileType(const std::filesystem::path& dataHome,
                                            const std::filesystem::path& program);

// The texts written, for tests.
std::string mimePackageText();
std::string desktopEntryText(const std::filesystem::path& program);

}  // namespace qv::files
