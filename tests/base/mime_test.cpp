/*
 * Checks the lookup of MIME types by extension and by file name, then the decoding of data URLs.
 * The lookups report an unknown extension as empty text, so the tables use "" for "no type". The
 * data URL tests pass in a type string and a byte array, and look at both on success and on
 * failure.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/mime.h"

namespace {

using tool::chars;

std::string text(const tool::string& s) { return std::string(s.c_str(), s.length()); }
// A slice may have a null start, which std::string must not be given, so an empty literal stands
// in.
std::string text(tool::chars s) { return std::string(s.start ? s.start : "", s.length); }

TEST(MimeTypes, ByExtensionWithCase) {
  const struct {
    const char *extension, *type;
  } cases[] = {
      {"htm", "text/html"},
      {"html", "text/html"},
      {"xhtml", "application/xhtml+xml"},
      {"css", "text/css"},
      {"js", "application/x-javascript"},
      {"json", "application/json"},
      {"xml", "text/xml"},
      {"txt", "text/plain"},
      {"qmk", "text/quilmark"},
      {"png", "image/png"},
      {"jpeg", "image/jpeg"},
      {"svg", "image/svg+xml"},
      {"tiff", "image/tiff"},
      {"dll", "application/x-msdownload"},
      {"exe", "application/octet-stream"},
      {"mp3", "audio/mpeg"},
      {"wav", "audio/x-wav"},
      {"avi", "video/x-msvideo"},
      {"zsh", "text/x-script.zsh"},
      {"tar.gz", "application/x-gzip"},
      {"mc$", "application/x-magic-cap-package-1.0"},
      {"JPG", ""},
      {"Htm", ""},
      {"", ""},
      {"nosuch", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(text(tool::mime_type_of_extension(chars(c.extension))), c.type) << c.extension;
  // Case matters even for one letter: "c" and "C" must give different types.
  EXPECT_FALSE(text(tool::mime_type_of_extension(chars("c"))) == text(tool::mime_type_of_extension(chars("C"))));
}

TEST(MimeTypes, OfAFileNameTakeTheLastExtension) {
  EXPECT_EQ(text(tool::mime_type_of(chars("photo.jpg"))), "image/jpeg");
  EXPECT_EQ(text(tool::mime_type_of(chars("photo.JPG"))), "");
  EXPECT_EQ(text(tool::mime_type_of(chars("archive.tar.gz"))), "application/x-gzip");
  EXPECT_EQ(text(tool::mime_type_of(chars("README"))), "");
  // The dot in the folder name "dir.d" must not be taken for the start of the extension.
  EXPECT_EQ(text(tool::mime_type_of(u"/dir.d/page.html")), "text/html");
}

// The type comes back without its parameters, so ";charset=utf-8" is dropped. Base64 may lack its
// padding ("QQ" gives "A") or hold spaces and newlines, and a lone "%" in plain data stays as it
// is.
TEST(DataUrls, DecodeToTheExactBytes) {
  const struct {
    const char* url;
    const char* type;
    // Held as std::string because some results contain zero bytes; those rows pass an explicit
    // length.
    std::string bytes;
  } cases[] = {
      {"data:text/plain;charset=utf-8;base64,aGk/Pz4+", "text/plain",
       "hi?"
       "?>>"},
      {"data:application/octet-stream;base64,AP8=", "application/octet-stream", std::string("\x00\xFF", 2)},
      {"data:;base64,QQ", "", "A"},
      {"data:x;base64,QU Jj\nZA==", "x", "ABcd"},
      {"data:text/plain;charset=utf-8,a%20b%C3%A9", "text/plain", "a b\xC3\xA9"},
      {"data:application/octet-stream,%FF%00%80", "application/octet-stream", std::string("\xFF\x00\x80", 3)},
      {"data:text/plain,100%", "text/plain", "100%"},
      {"data:image/svg+xml,<svg/>", "image/svg+xml", "<svg/>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    tool::string type;
    tool::array<uint8_t> bytes;
    ASSERT_TRUE(tool::parse_data_url(chars(c.url), type, bytes));
    EXPECT_EQ(text(type), c.type);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.head()), size_t(bytes.length())), c.bytes);
  }
}

TEST(DataUrls, ReportBadInput) {
  // In order: no comma, data after the padding, a single base64 digit (six bits, less than a
  // byte), characters outside the alphabet, another scheme, and nothing at all.
  for (const char* bad :
       {"data:text/plain", "data:;base64,QQ=Q", "data:;base64,Q", "data:;base64,!!!!", "http://h/,x", ""}) {
    SCOPED_TRACE(bad);
    // Starts with a marker value, to show that a failed parse leaves the caller's type alone.
    tool::string type("kept");
    tool::array<uint8_t> bytes;
    EXPECT_FALSE(tool::parse_data_url(chars(bad), type, bytes));
    EXPECT_EQ(text(type), "kept");
  }
  // A comma at the very end: success, nothing written.
  tool::string type("kept");
  tool::array<uint8_t> bytes;
  EXPECT_TRUE(tool::decode_data_url(chars("data:text/plain,"), type, bytes));
  EXPECT_EQ(text(type), "kept");
  EXPECT_TRUE(bytes.is_empty());
}

}  // namespace
