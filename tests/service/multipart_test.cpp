// The multipart/form-data reader of the upload scripts: the client's own
// body, browsers' bodies, and every way a body can be broken.
#include <gtest/gtest.h>

#include <string>

#include "core/multipart.h"
#include "web/upload_form.h"

namespace qv::service {
namespace {

// Feeds literal Content-Type values and request bodies to the multipart reader and compares what
// comes back. The reader works in two steps: multipartBoundary takes the boundary out of the
// header, and parseMultipart then splits the body at that boundary into parts with a name, a file
// name and bytes. Both report a refusal as an empty optional, which is a different answer from a
// body read well that holds no parts.
TEST(Multipart, BoundaryComesFromTheContentType) {
  struct Case {
    std::string type;
    std::optional<std::string> boundary;
  };
  // A quoted value may hold spaces and semicolons and has its backslash escapes undone, so the
  // semicolon in "a b;c" does not end the parameter. The row of 71 letters is one over the 70
  // characters RFC 2046 allows.
  const Case cases[] = {
      {"multipart/form-data; boundary=---------------------------114782935826962",
       "---------------------------114782935826962"},
      {"multipart/form-data; boundary=\"a b;c\"", "a b;c"},
      {"Multipart/Form-Data;charset=utf-8;  boundary=xyz ", "xyz"},
      {"multipart/form-data; boundary=\"quoted\\\"one\"", "quoted\"one"},
      {"multipart/form-data", std::nullopt},
      {"multipart/form-data; boundary=", std::nullopt},
      {"multipart/form-data; boundary=\"open", std::nullopt},
      {"multipart/form-data; boundary=a; boundary=b", std::nullopt},
      {"multipart/form-data; boundary=" + std::string(71, 'b'), std::nullopt},
      {"multipart/mixed; boundary=xyz", std::nullopt},
      {"text/plain", std::nullopt},
  };
  for (const auto& [type, boundary] : cases) EXPECT_EQ(multipartBoundary(type), boundary) << type;
  // True without a boundary, although multipartBoundary gives nothing for this same text: the type
  // and the boundary are separate questions.
  EXPECT_TRUE(isMultipartFormData("multipart/form-data"));
  EXPECT_FALSE(isMultipartFormData("application/octet-stream"));
}

TEST(Multipart, TheClientsBodyGivesItsFileByteForByte) {
  std::string file(3000, 'q');
  // Offsets 10 to 13 become CR LF and two dashes, the same four bytes that open a delimiter, but q
  // follows. A reader that did not compare the boundary too would cut the file to 10 bytes.
  file[10] = '\r';
  file[11] = '\n';
  file[12] = '-';  // a line break and dashes inside the file are its own bytes
  file[13] = '-';
  const auto boundary = multipartBoundary(web::UploadContentType);
  ASSERT_TRUE(boundary);
  const auto parts = parseMultipart(web::multipartUploadBody(file), *boundary);
  ASSERT_TRUE(parts);
  ASSERT_EQ(parts->size(), 1u);
  EXPECT_EQ((*parts)[0].name, "userfile");
  EXPECT_EQ((*parts)[0].fileName, "failas.qvnt");
  EXPECT_EQ((*parts)[0].bytes, file);
}

TEST(Multipart, ReadsBrowserBodiesAndRefusesBrokenOnes) {
  const std::string b = "XyZ";
  const std::string browser =
      "preamble to ignore\r\n"
      "--XyZ\r\n"
      "Content-Disposition: form-data; name=\"MAX_FILE_SIZE\"\r\n\r\n"
      "100000\r\n"
      "--XyZ  \r\n"
      "content-disposition: form-data; name=userfile; filename=\"a;b.jpg\"\r\n"
      "Content-Type: image/jpeg\r\n\r\n"
      "\xFF\xD8\xFF body\r\n"
      "--XyZ--\r\n"
      "epilogue";
  const auto parts = parseMultipart(browser, b);
  ASSERT_TRUE(parts);
  ASSERT_EQ(parts->size(), 2u);
  EXPECT_EQ((*parts)[0].name, "MAX_FILE_SIZE");
  // The line break before a delimiter belongs to the delimiter, so the value is 6 bytes, not 8.
  EXPECT_EQ((*parts)[0].bytes, "100000");
  EXPECT_EQ((*parts)[1].name, "userfile");
  EXPECT_EQ((*parts)[1].fileName, "a;b.jpg");
  // The space ends the hex escape; with b straight after it, the compiler would read \xFFb as one
  // number.
  EXPECT_EQ((*parts)[1].bytes, "\xFF\xD8\xFF body");

  EXPECT_EQ(parseMultipart("--XyZ--\r\n", b)->size(), 0u);  // an empty form is a form
  EXPECT_EQ(parseMultipart("--XyZ\r\nContent-Disposition: form-data; name=a\r\n\r\n\r\n--XyZ--", b)->at(0).bytes,
            "");

  std::string nineParts;
  for (int i = 0; i < 9; ++i) nineParts += "--XyZ\r\nContent-Disposition: form-data; name=p\r\n\r\nv\r\n";
  const char* broken[] = {
      "",
      "no boundary at all",
      "--XyZ\r\nContent-Disposition: form-data; name=a\r\n\r\nbytes",                // no closing boundary
      "--XyZ\r\nContent-Disposition: form-data; name=a\r\n\r\nbytes\r\n--XyZ",       // cut after it
      "--XyZ\nContent-Disposition: form-data; name=a\n\nbytes\n--XyZ--\n",           // LF only
      "--XyZ\r\nContent-Disposition: form-data\r\n\r\nbytes\r\n--XyZ--",             // no name
      "--XyZ\r\nContent-Disposition: attachment; name=a\r\n\r\nbytes\r\n--XyZ--",    // not form-data
      "--XyZ\r\nContent-Disposition: form-data; name=\"a\r\n\r\nbytes\r\n--XyZ--",  // open quote
      "--XyZ\r\nno colon here\r\n\r\nbytes\r\n--XyZ--",
      "--XyZx\r\nContent-Disposition: form-data; name=a\r\n\r\nbytes\r\n--XyZ--",  // another boundary
      "--XyZ\r\nContent-Disposition: form-data; name=a",                            // headers never end
  };
  for (const char* body : broken) EXPECT_FALSE(parseMultipart(body, b)) << body;
  EXPECT_FALSE(parseMultipart(nineParts + "--XyZ--", b)) << "more than 8 parts";
  // The search starts at 1 to pass the delimiter at offset 0, so the cut drops the first part and
  // leaves eight, the largest count accepted.
  EXPECT_TRUE(parseMultipart(nineParts.substr(nineParts.find("--XyZ", 1)) + "--XyZ--", b));
  EXPECT_FALSE(parseMultipart("--XyZ\r\n" + std::string(5000, 'h') + "\r\n\r\nx\r\n--XyZ--", b));
}

}  // namespace
}  // namespace qv::service
