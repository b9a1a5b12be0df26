/*
 * Tells the user's desktop about the record files by writing two text files below the data folder:
 * a MIME package that ties the file extension to a type, and a desktop entry that ties the type to
 * this program. The type name is one shared constant, so the two texts agree. Both are rewritten
 * on each call.
 */
#include "files/file_type.h"

#include <system_error>

#include "files/file_io.h"

namespace qv::files {

namespace {

// A desktop entry's Exec value: the path quoted, with the characters that
// quoting itself needs escaped, then the file argument.
std::string execLine(const std::filesystem::path& program) {
  std::string quoted = "\"";
  for (const char c : program.string()) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    quoted += c;
  }
  quoted += "\"";
  // '%' must be doubled in an Exec key except for field codes.
  std::string out;
  // Quoting adds no '%', so doubling can run over the finished quoted text. The field code is
  // appended afterwards to keep its single '%': /opt/50%/qv becomes "/opt/50%%/qv" %f.
  for (const char c : quoted) {
    out += c;
    if (c == '%') out += '%';
  }
  return out + " %f";
}

}  // namespace

std::string mimePackageText() {
  return std::string(
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
             "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
             "  <mime-type type=\"") +
         RecordMimeType +
         "\">\n"
         "    <comment>Quorvanta document</comment>\n"
         "    <glob pattern=\"*.qvnt\"/>\n"
         "  </mime-type>\n"
         "</mime-info>\n";
}

std::string desktopEntryText(const std::filesystem::path& program) {
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=Quorvanta\n"
         "Comment=Eight-ball pool and snooker online\n"
         "Exec=" +
         execLine(program) +
         "\n"
         "Icon=" +
         program.string() +
         "\n"
         "MimeType=" +
         RecordMimeType +
         ";\n"
         "Categories=Game;SportsGame;\n"
         "Terminal=false\n";
}

FileTypeRegistration registerRecordFileType(const std::filesystem::path& dataHome,
                                            const std::filesystem::path& program) {
  FileTypeRegistration r;
  const std::filesystem::path mime = dataHome / "mime" / "packages" / "quorvanta.xml";
  const std::filesystem::path desktop = dataHome / "applications" / "quorvanta.desktop";
  std::error_code ec;
  // Must be asked before the write below creates the file. A failed check also counts as not
  // registered.
  r.newlyRegistered = !std::filesystem::exists(mime, ec);
  std::filesystem::create_directories(mime.parent_path(), ec);
  std::filesystem::create_directories(desktop.parent_path(), ec);
  // Folder errors above are not looked at, because a missing folder makes the write fail here. The
  // desktop entry is tried only once the MIME package is in place.
  r.written = writeFileAtomically(mime, mimePackageText()) && writeFileAtomically(desktop, desktopEntryText(program));
  return r;
}

}  // namespace qv::files
