#include <gtest/gtest.h>

#include <string>

#include "base/url.h"
#include "base/utf.h"

namespace {

using tool::chars;
using tool::url;

std::string text(const tool::string& s) { return std::string(s.c_str(), s.length()); }
std::string narrow_url(const tool::ustring& s) { return text(tool::u8::from_utf16(s())); }

TEST(UrlParse, SplitsTheParts) {
  const struct {
    const char* text;
    const char *protocol, *host;
    int port, default_port;
    const char *path, *search, *hash;
  } cases[] = {
      {"HTTP://MyHost/a/b?x=1", "http", "myhost", 80, 80, "/a/b", "x=1", ""},
      {"http://host/a#top", "http", "host", 80, 80, "/a", "", "top"},
      {"http://host/a?x#top", "http", "host", 80, 80, "/a", "x#top", ""},
      {"http://host:8080", "http", "host", 8080, 80, "/", "", ""},
      {"http://h?x", "http", "h", 80, 80, "/", "x", ""},
      {"http://h#f", "http", "h", 80, 80, "/", "", "f"},
      {"http://h:0/", "http", "h", 80, 80, "/", "", ""},
      {"https://[::1]:8443/x", "https", "::1", 8443, 443, "/x", "", ""},
      {"ftp://h", "ftp", "h", 21, 21, "/", "", ""},
      {"gopher://h/", "gopher", "h", 70, 70, "/", "", ""},
      {"socks://h/", "socks", "h", 1080, 1080, "/", "", ""},
      {"svn://h/", "svn", "h", 3690, 3690, "/", "", ""},
      {"ws://h:9000/x", "ws", "h", 9000, 0, "/x", "", ""},
      {"wss://h/x", "wss", "h", 0, 0, "/x", "", ""},
      {"url:http://h/", "http", "h", 80, 80, "/", "", ""},
      {"urn:isbn:123", "urn", "", 0, 0, "isbn:123", "", ""},
      {"mailto:a@b", "mailto", "", 0, 0, "a@b", "", ""},
      {"data:text/plain,a#b", "data", "", -1, -1, "text/plain,a#b", "", ""},
      {"page?a#b", "", "", 0, 0, "page", "a#b", ""},
      {"c:\\dir\\file.htm#x", "file", "", 0, 0, "c:/dir/file.htm", "", "x"},
      {"file://server/share/x", "file", "", 0, 0, "//server/share/x", "", ""},
      {"file:////server/share", "file", "", 0, 0, "//server/share", "", ""},
      {"file://///server/share", "file", "", 0, 0, "//server/share", "", ""},
      {"file://c:/x", "file", "", 0, 0, "c:/x", "", ""},
      {"file:///c:/x#y", "file", "", 0, 0, "c:/x", "", "y"},
      {"file:///home/u/a.htm", "file", "", 0, 0, "/home/u/a.htm", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    url u;
    ASSERT_TRUE(u.parse_url(chars(c.text)));
    EXPECT_EQ(text(u.protocol), c.protocol);
    EXPECT_EQ(text(u.hostname), c.host);
    EXPECT_EQ(u.port, c.port);
    EXPECT_EQ(u.default_port, c.default_port);
    EXPECT_EQ(text(u.path), c.path);
    EXPECT_EQ(text(u.search), c.search);
    EXPECT_EQ(text(u.hash), c.hash);
  }
}

TEST(UrlParse, RefusesMalformedAuthorities) {
  for (const char* bad : {"http://h:65536/", "http://h:8o/", "http://h:-1/", "http://h:123456789012/",
                          "http://[::1/x", "http://[::1]x/", "http://h:8080x/"}) {
    SCOPED_TRACE(bad);
    url parsed;
    EXPECT_FALSE(parsed.parse_url(chars(bad)));
    url constructed(bad);
    EXPECT_TRUE(constructed.href.is_empty());
    EXPECT_TRUE(constructed.protocol.is_empty());
    EXPECT_TRUE(constructed.hostname.is_empty());
  }
  url biggest("http://h:65535/");
  EXPECT_EQ(biggest.port, 65535);
}

TEST(UrlParse, UserInformationIsDecodedAndNeverComposed) {
  url u("ftp://us%40er:p%40ss%3Aw@Host/x");
  EXPECT_EQ(text(u.username), "us@er");
  EXPECT_EQ(text(u.password), "p@ss:w");
  EXPECT_EQ(text(u.hostname), "host");
  EXPECT_EQ(text(u.compose()), "ftp://host/x");
  url plain("http://user@h/");
  EXPECT_EQ(text(plain.username), "user");
  EXPECT_TRUE(plain.password.is_empty());
}

TEST(UrlCompose, WritesTheUrlBack) {
  const struct {
    const char* text;
    bool without_fragment;
    const char* composed;
  } cases[] = {
      {"HTTP://MyHost/a/b?x=1", false, "http://myhost/a/b?x=1"},
      {"http://host:8080", false, "http://host:8080/"},
      {"http://h/a?q#f", false, "http://h/a?q#f"},
      {"http://h/a#f", false, "http://h/a#f"},
      {"http://h/a#f", true, "http://h/a"},
      {"https://h:443/", false, "https://h/"},
      {"c:\\dir\\file.htm#x", true, "file:c:/dir/file.htm"},
      {"file://server/share/x", false, "file:////server/share/x"},
      {"file:///home/u/a.htm", false, "file:///home/u/a.htm"},
      {"data:text/plain,a#b", false, "data:text/plain,a#b"},
      {"mailto:a@b", false, "mailto:a@b"},
      {"ws://h:9000/chat", false, "ws://h:9000/chat"},
      {"myscheme://h:77/x", false, "myscheme://h:77/x"},
  };
  for (const auto& c : cases) {
    url u(c.text);
    EXPECT_EQ(text(u.compose(c.without_fragment)), c.composed) << c.text;
  }
  // A composed URL reads back to the same parts.
  url unc("file://server/share/x");
  url again(unc.compose().c_str());
  EXPECT_EQ(again.path, unc.path);
}

TEST(UrlCompose, OriginPathAndQueryAndFileParts) {
  EXPECT_EQ(text(url("https://h:8443/x").compose_origin()), "https://h:8443");
  EXPECT_EQ(text(url("http://h/x").compose_origin()), "http://h:80");
  EXPECT_EQ(text(url("/x/y").compose_origin()), "file://");
  EXPECT_EQ(text(url("http://h/a/b?q=1#f").path_and_query()), "/a/b?q=1#f");
  EXPECT_EQ(text(url("http://h/a/b").path_and_query()), "/a/b");

  const struct {
    const char *text, *dir, *filename, *extension;
  } cases[] = {
      {"http://h/a/b/c.tar.gz", "/a/b/", "c.tar.gz", "gz"},
      {"http://h/c.htm", "", "c.htm", "htm"},
      {"name", "", "name", ""},
      {"http://h/a/", "/a/", "", ""},
  };
  for (const auto& c : cases) {
    url u(c.text);
    EXPECT_EQ(text(u.dir()), c.dir) << c.text;
    EXPECT_EQ(text(u.filename()), c.filename) << c.text;
    EXPECT_EQ(text(u.extension()), c.extension) << c.text;
  }
}

TEST(UrlCompose, AbsoluteAndLocal) {
  EXPECT_TRUE(url("data:,x").is_absolute());
  EXPECT_TRUE(url("c:/x").is_absolute());
  EXPECT_TRUE(url("http://h/").is_absolute());
  EXPECT_FALSE(url("a/b").is_absolute());
  EXPECT_TRUE(url("a/b").is_local());
  EXPECT_TRUE(url("file:///x").is_local());
  EXPECT_FALSE(url("http://h/x").is_local());
}

TEST(UrlResolve, NormalizesPaths) {
  const struct {
    const char *path, *normal;
  } cases[] = {
      {"/a/./b/../c/", "/a/c/"},
      {"a/../../b", "b"},
      {"//x//y", "/x/y"},
      {"/a/b/..", "/a"},
      {"/", "/"},
      {"/a/..", "/"},
      {"./", ""},
      {"a/./b/", "a/b/"},
  };
  for (const auto& c : cases) {
    url u;
    u.path = c.path;
    u.normalize_path();
    EXPECT_EQ(text(u.path), c.normal) << c.path;
  }
}

TEST(UrlResolve, CombinesRelativeUrlsWithTheirBase) {
  const struct {
    const char *base, *relative, *combined;
  } cases[] = {
      {"http://h/app/ui/main.htm", "../img/x.png", "http://h/app/img/x.png"},
      {"http://h/main.htm", "x.png", "http://h/x.png"},
      {"http://h/a/b.htm", "/c/d.png", "http://h/c/d.png"},
      {"http://h:8080/a/b", "c?d#e", "http://h:8080/a/c?d#e"},
      {"http://h/a/b?q#f", "", "http://h/a/"},
      {"http://h/a/", "https://o/x", "https://o/x"},
      {"http://h/a/", "data:,x", "data:,x"},
      {"", "x.png", "x.png"},
      {"data:text/html,<p>", "x.png", "x.png"},
      {"file:///home/u/app/main.htm", "img/x.png", "file:///home/u/app/img/x.png"},
      {"c:/app/ui/main.htm", "../x.png", "file:c:/app/x.png"},
      {"/home/u/main.htm", "x.png?v=1", "/home/u/x.png?v=1"},
      {"ui/main.htm", "x.png", "ui/x.png"},
      {"https://h:8443/a/b", "//cdn.example/lib.js", "https://cdn.example/lib.js"},
      {"http://h/a/b", "//o:81/x", "http://o:81/x"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(text(tool::combine_url(chars(c.base), chars(c.relative))), c.combined)
        << c.base << " + " << c.relative;
}

TEST(UrlEscape, EncodesWithEachCharacterClass) {
  EXPECT_EQ(text(url::escape("a b\\c")), "a%20b/c");
  EXPECT_EQ(text(url::escape("x+y#z?q=%")), "x+y#z?q=%");
  EXPECT_EQ(text(url::escape_ustring(u"é")), "%C3%A9");
  EXPECT_EQ(text(url::escape_component(chars("a b/~"))), "a%20b%2F~");
  EXPECT_EQ(text(url::escape_component(u"é&")), "%C3%A9%26");
  EXPECT_EQ(text(url::escape_path(u"/dir (1)/a+b é")), "/dir%20(1)/a%2Bb%20%C3%A9");

  const struct {
    const char16_t* text;
    bool needs;
  } cases[] = {
      {u"data:text/plain,a b", false},
      {u"http://h/a?b=c", false},
      {u"http://h/a b", true},
      {u"é", true},
      {u"data", false},
      {u"\"", true},
  };
  for (const auto& c : cases) EXPECT_EQ(url::needs_escape(c.text), c.needs) << narrow_url(c.text);
}

TEST(UrlEscape, DecodesLeniently) {
  const struct {
    const char *escaped, *bytes;
  } cases[] = {
      {"100%", "100%"}, {"%41%42", "AB"}, {"%%", "%"},    {"%%41", "%41"},
      {"%zz", "%zz"},   {"%4", "%4"},     {"a+b", "a+b"},
  };
  for (const auto& c : cases) EXPECT_EQ(text(url::unescape_bytes(chars(c.escaped))), c.bytes) << c.escaped;
  EXPECT_EQ(text(url::unescape_bytes(chars("%FF%00x"))), std::string("\xFF\0x", 3));
  EXPECT_EQ(url::unescape(chars("%C3%A9t%C3%A9")), u"été");
  EXPECT_EQ(url::unescape(u"%C3%A9"), u"é");
}

TEST(UrlLocalPaths, PathsAndFileUrlsConvertBothWays) {
  const struct {
    const char16_t* path;
    const char* url;
  } cases[] = {
      {u"/home/u/a b#1.htm", "file:///home/u/a%20b%231.htm"},
      {u"/tmp/été", "file:///tmp/%C3%A9t%C3%A9"},
      {u"/tmp/100%", "file:///tmp/100%25"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(text(url::path_to_url(c.path)), c.url);
    EXPECT_EQ(url::file_url_to_path(chars(c.url)), c.path);
    EXPECT_EQ(url::file_url_to_path(tool::ustring(tool::u8::to_ustring(chars(c.url)))()), c.path);
  }
  EXPECT_EQ(text(url::path_to_url(u"c:\\dir\\x.htm")), "file://c:/dir/x.htm");
  EXPECT_EQ(text(url::path_to_url(u"rel\\a b.htm")), "rel/a%20b.htm");
  EXPECT_EQ(text(url::path_to_url(u"file:///x y")), "file:///x y");
  EXPECT_EQ(url::file_url_to_path(chars("http://h/x")), u"http://h/x");
  EXPECT_EQ(url::file_url_to_path(u"relative/x.htm"), u"relative/x.htm");
}

TEST(UrlLocalPaths, ANulInAFilePathIsRefused) {
  // cut at the NUL, the path would name another file than the URL shows
  for (const char* u : {"file:///etc/passwd%00.png", "file:///tmp/a%00", "home://a%00.htm"}) {
    EXPECT_TRUE(url::file_url_to_path(chars(u)).is_empty()) << u;
    EXPECT_TRUE(url::file_url_to_path(tool::u8::to_ustring(chars(u))()).is_empty()) << u;
  }
}

}  // namespace
