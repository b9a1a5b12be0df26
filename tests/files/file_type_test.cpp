/*
 * Checks that registering the record file type writes a MIME package and a desktop entry below a
 * given data folder, and that a program path is escaped for the Exec line. Tests compare the text
 * on disk or the generated entry, so its quoting counts.
 */
#include "files/file_type.h"

#include <gtest/gtest.h>

#include "temp_home.h"

namespace qv::files {
namespace {

using FileType = testing::TempHomeTest;

TEST_F(FileType, RegistersTheRecordTypeAndTheProgramThatOpensIt) {
  const std::filesystem::path data = home() / "share";
  const FileTypeRegistration first = registerRecordFileType(data, "/opt/quorvanta/quorvanta");
  EXPECT_TRUE(first.written);
  EXPECT_TRUE(first.newlyRegistered);
  const std::string mime = slurp(data / "mime/packages/quorvanta.xml");
  EXPECT_NE(mime.find("<glob pattern=\"*.qvnt\"/>"), std::string::npos);
  EXPECT_NE(mime.find("Quorvanta document"), std::string::npos);
  const std::string desktop = slurp(data / "applications/quorvanta.desktop");
  EXPECT_NE(desktop.find("Exec=\"/opt/quorvanta/quorvanta\" %f\n"), std::string::npos) << desktop;
  EXPECT_NE(desktop.find("MimeType=application/x-quorvanta-document;\n"), std::string::npos);
  // At every start: rewritten with the program's current place.
  const FileTypeRegistration again = registerRecordFileType(data, "/home/me/q 100%/quorvanta");
  EXPECT_TRUE(again.written);
  EXPECT_FALSE(again.newlyRegistered);
  // A percent sign starts a field code in an Exec line, so one in the path is doubled, while the
  // %f after the quotes stays single.
  EXPECT_NE(slurp(data / "applications/quorvanta.desktop").find("Exec=\"/home/me/q 100%%/quorvanta\" %f"),
            std::string::npos);
}

TEST_F(FileType, QuotesCharactersThatWouldEscapeTheExecLine) {
  // Inside the quotes a double quote, dollar, backtick and backslash each gain a backslash, so d\e
  // is written d\\e.
  const std::string entry = desktopEntryText("/tmp/a\"b$c`d\\e/quorvanta");
  EXPECT_NE(entry.find("Exec=\"/tmp/a\\\"b\\$c\\`d\\\\e/quorvanta\" %f"), std::string::npos) << entry;
}

}  // namespace
}  // namespace qv::files
