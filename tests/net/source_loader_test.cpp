/*
 * Follows a request through source_loader::resolve_request(): the view's host is asked first, then
 * the parent view's, then network URLs go to the HTTP client and the other schemes are answered on
 * the spot. The fixture joins a loader, a fake view and a temporary folder, and load() hands back
 * both the return value and the request for checking. The view's fields script what its host
 * answers and count what the loader reports. Opened ZIP documents land in a shared registry, so
 * the tests keep to paths of their own.
 */
#include "net/source_loader.h"
#include <gtest/gtest.h>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>
#include "base/os.h"
#include "base/string.h"
#include "base/utf.h"
#include "dom/document.h"
#include "net/archive_registry.h"
#include "net/builtin_archive.h"
#include "support/debug_capture.h"
#include "support/dom_fakes.h"
#include "support/temp_dir.h"
#include "zip_maker.h"

namespace {

// A view with what the loader asks of it: a document, a parent, a host.
class source_view : public dom_test::fake_view {
 public:
  // Null until a test sets shown. Requests that name no element, such as those for style sheets,
  // are judged by this document.
  html::element* current_document() override { return shown; }
  html::view* parent_view() override { return parent; }
  int host_load_data(html::request* rq) override {
    // -1 stands for a view without a host and is not counted. 0 leaves the data empty, 1 fills in
    // four bytes; host_takeover follows host_keeps in both cases.
    if (host_answer < 0) return -1;
    ++host_calls;
    if (host_answer == 1) rq->data = tool::bytes(reinterpret_cast<const uint8_t*>("host"), 4);
    rq->host_takeover = host_keeps;
    return host_answer;
  }
  bool request_completed(html::request*) override {
    ++completions;
    return false;
  }
  tool::handle<html::document> shown;
  html::view* parent = nullptr;
  int host_answer = -1;
  bool host_keeps = false;
  int host_calls = 0;
  int completions = 0;
};

std::string loaded_text(const tool::array<uint8_t>& a) {
  return std::string(reinterpret_cast<const char*>(a.head()), size_t(a.length()));
}

struct loaded {
  // True means settled within the call, even by a failure; false is what a pending or a network
  // request gives.
  bool answered;
  tool::handle<html::request> rq;
};

class SourceLoader : public ::testing::Test {
 protected:
  SourceLoader() { html::install_builtin_archive(); }
  loaded load(const std::string& url, int type = html::DATA_HTML) {
    tool::handle<html::request> rq = new html::request(tool::string(url.c_str()), type);
    bool answered = loader.resolve_request(&view, rq);
    return {answered, rq};
  }
  std::string file_url(const std::string& name) { return "file://" + dir / name; }

  html::source_loader loader;
  source_view view;
  test_support::temp_dir dir;
};

TEST_F(SourceLoader, LocalSchemesAnswerAtOnce) {
  dir.write("page.htm", "<p>file</p>");
  std::filesystem::create_directories(dir / "app");
  // Status 0 and empty data are not compared, while an empty message demands silence. The home URL
  // climbs out of its folder with ../ and has to fail whether or not the target exists. res: and
  // ftp: have nobody to answer them here and report no completion.
  struct row {
    std::string url;
    html::request_state state;
    uint32_t status;
    std::string data, mime;
    int completions;
    std::string message;
  } rows[] = {
      {file_url("page.htm"), html::REQUEST_SUCCEEDED, 200, "<p>file</p>", "", 1, ""},
      {file_url("missing.htm"), html::REQUEST_FAILED, 2, "", "", 1,
       "failed to load \"" + dir / "missing.htm" + "\" file, error=2"},
      {file_url("app"), html::REQUEST_FAILED, 0, "", "", 1, "failed to load"},  // a folder
      {"halvir:ux-master.css", html::REQUEST_SUCCEEDED, 200, "", "", 1, ""},
      {"halvir:no-such", html::REQUEST_FAILED, 404, "", "", 1, ""},
      {"res:x", html::REQUEST_FAILED, 404, "", "", 0, ""},
      {"data:text/plain;base64,SGVsbG8=", html::REQUEST_SUCCEEDED, 200, "Hello", "text/plain", 1, ""},
      {"data:text/html,%3Cb%3Ex", html::REQUEST_SUCCEEDED, 200, "<b>x", "text/html", 1, ""},
      {"home://../../../../../../etc/passwd", html::REQUEST_FAILED, 5, "", "", 1, "failed to load"},
      {"ftp:relative/thing", html::REQUEST_FAILED, 404, "", "", 0, ""},
  };
  for (const row& r : rows) {
    test_support::debug_text debug;
    view.completions = 0;
    loaded l = load(r.url);
    EXPECT_TRUE(l.answered) << r.url;
    EXPECT_EQ(l.rq->state(), r.state) << r.url;
    if (r.status) {
      EXPECT_EQ(l.rq->status(), r.status) << r.url;
    }
    if (r.data.size()) {
      EXPECT_EQ(loaded_text(l.rq->data), r.data) << r.url;
    }
    if (r.state == html::REQUEST_FAILED) {
      EXPECT_EQ(l.rq->data.length(), 0) << r.url;
    }
    EXPECT_EQ(std::string(l.rq->mime_type.c_str()), r.mime) << r.url;
    EXPECT_EQ(view.completions, r.completions) << r.url;
    if (r.message.size())
      EXPECT_NE(debug.text.find(r.message), std::string::npos) << r.url << ": " << debug.text;
    else
      EXPECT_EQ(debug.text, "") << r.url;
  }
}

TEST_F(SourceLoader, HomeUrlsNameFilesBesideTheExecutable) {
  std::string exe_dir = tool::ustring_to_utf8(tool::get_executable_folder()()).c_str();
  // The process id keeps test programs that run at the same time from sharing the file.
  std::string name = "halvir-home-test-" + std::to_string(getpid()) + ".htm";
  // The temporary stream is closed at the end of this statement, so the text is written out before
  // the load.
  std::ofstream(exe_dir + name, std::ios::binary) << "<p>home</p>";
  // The fragment is no part of the file name, but it comes back in content_url.
  loaded l = load("home://" + name + "#top");
  std::filesystem::remove(exe_dir + name);
  EXPECT_EQ(l.rq->state(), html::REQUEST_SUCCEEDED);
  EXPECT_EQ(loaded_text(l.rq->data), "<p>home</p>");
  EXPECT_EQ(std::string(l.rq->content_url.c_str()), "file://" + exe_dir + name + "#top");
}

TEST_F(SourceLoader, ZipDocumentsAreRegisteredAndServeLaterRequests) {
  // index.htm is neither first nor alone, so loading the archive shows that the choice goes by
  // name and not by position: index.html and main.htm stand before it.
  std::string zip = test_zip::make({{"index.html", "<p>second choice</p>"},
                                    {"main.htm", "<p>main</p>"},
                                    {"index.htm", "<p>index</p>", true},
                                    {"pages/start.htm", "<p>start</p>"},
                                    {"img/", ""},
                                    {"img/logo.png", "PNGDATA", true}});
  dir.write("app.zip", zip);
  dir.write("deep.zip", zip);
  // Four signature bytes and six letters: it starts like a ZIP but is too short to be one, so it
  // is delivered as it is.
  dir.write("short.zip", std::string("PK\3\4abcdef", 10));

  loaded doc = load(file_url("app.zip"));
  EXPECT_EQ(doc.rq->state(), html::REQUEST_SUCCEEDED);
  EXPECT_EQ(loaded_text(doc.rq->data), "<p>index</p>");
  EXPECT_EQ(std::string(doc.rq->content_url.c_str()), file_url("app.zip/index.htm"));

  // The fragment picks the item to open, and content_url turns it into a path:
  // deep.zip#pages/start.htm becomes deep.zip/pages/start.htm.
  loaded deep = load(file_url("deep.zip#pages/start.htm"));
  EXPECT_EQ(loaded_text(deep.rq->data), "<p>start</p>");
  EXPECT_EQ(std::string(deep.rq->content_url.c_str()), file_url("deep.zip/pages/start.htm"));

  // Later requests are answered from memory: the files are gone from the disk.
  std::filesystem::remove(dir / "app.zip");
  std::filesystem::remove(dir / "deep.zip");
  // The img/ row names an entry that is in the archive, but a folder has nothing to serve and
  // counts as missing.
  struct row {
    std::string url;
    int type;
    html::request_state state;
    uint32_t status;
    std::string data;
  } rows[] = {
      {file_url("app.zip/img/logo.png"), html::DATA_IMAGE, html::REQUEST_SUCCEEDED, 200, "PNGDATA"},
      {file_url("deep.zip/main.htm"), html::DATA_HTML, html::REQUEST_SUCCEEDED, 200, "<p>main</p>"},
      {file_url("app.zip/img/"), html::DATA_IMAGE, html::REQUEST_FAILED, 404, ""},
      {file_url("app.zip/nothing.css"), html::DATA_STYLE, html::REQUEST_FAILED, 404, ""},
      // Not a real archive: too short to be one.
      {file_url("short.zip"), html::DATA_HTML, html::REQUEST_SUCCEEDED, 200, std::string("PK\3\4abcdef", 10)},
  };
  for (const row& r : rows) {
    loaded l = load(r.url, r.type);
    EXPECT_TRUE(l.answered) << r.url;
    EXPECT_EQ(l.rq->state(), r.state) << r.url;
    EXPECT_EQ(l.rq->status(), r.status) << r.url;
    EXPECT_EQ(loaded_text(l.rq->data), r.data) << r.url;
  }
  // Archives are registered under a base ending in a slash, hence the slash added for the lookup.
  EXPECT_FALSE(html::registered_cabinet_for(tool::string(file_url("short.zip/").c_str())));

  // An image that happens to be a ZIP archive stays an image.
  dir.write("pic.png", zip);
  loaded pic = load(file_url("pic.png"), html::DATA_IMAGE);
  EXPECT_EQ(loaded_text(pic.rq->data), zip);
  EXPECT_FALSE(html::registered_cabinet_for(tool::string(file_url("pic.png/").c_str())));

  // A ZIP without any of the document names, and a damaged one, register nothing.
  dir.write("nodoc.zip", test_zip::make({{"readme.txt", "hi"}}));
  // A ZIP keeps its directory at the end, so half of the file has lost it.
  dir.write("broken.zip", zip.substr(0, zip.size() / 2));
  for (const char* name : {"nodoc.zip", "broken.zip"}) {
    loaded l = load(file_url(name));
    EXPECT_EQ(l.rq->data.length(), 0) << name;
    EXPECT_FALSE(html::registered_cabinet_for(tool::string((file_url(name) + "/").c_str()))) << name;
  }
}

TEST_F(SourceLoader, RemoteDocumentsMayNotReadLocalFiles) {
  dir.write("secret.txt", "secret");
  // An archive a local document opened answers under its file's URL: it is a local file too.
  dir.write("vault.zip", test_zip::make({{"index.htm", "<p>vault</p>"}, {"secret.txt", "secret"}}));
  // Loading it registers the archive; without that, the archive rows below would prove nothing,
  // hence the ASSERT.
  ASSERT_EQ(loaded_text(load(file_url("vault.zip")).rq->data), "<p>vault</p>");
  view.shown = new html::document(tool::chars("http://example.com/page.html"), html::TAG_HTML);
  tool::handle<html::document> local = new html::document(tool::chars("file:///app/main.htm"), html::TAG_HTML);
  // These elements give a request an owning document, which counts before the document the view
  // shows: the include in the local one may read files though a remote page is shown.
  tool::handle<html::element> include_in_local = new html::element(html::TAG_DIV);
  local->append_child(include_in_local, nullptr);
  tool::handle<html::element> include_in_remote = new html::element(html::TAG_DIV);
  view.shown->append_child(include_in_remote, nullptr);
  // DATA_HTML without an element is a document the host asked for and is allowed, while DATA_STYLE
  // and DATA_IMAGE without one are judged by the shown document. A data URL carries its content
  // and reads no file.
  struct row {
    const char* what;
    std::string url;
    int type;
    html::element* el;
    bool refused;
  } rows[] = {
      {"style sheet of the shown remote document", file_url("secret.txt"), html::DATA_STYLE, nullptr, true},
      {"include in a remote document", file_url("secret.txt"), html::DATA_HTML, include_in_remote, true},
      {"home file for a remote document", "home://secret.txt", html::DATA_IMAGE, nullptr, true},
      {"archive item for a remote document", file_url("vault.zip/secret.txt"), html::DATA_STYLE, nullptr, true},
      {"archive item in a remote document", file_url("vault.zip/secret.txt"), html::DATA_HTML, include_in_remote,
       true},
      {"include in a local document", file_url("secret.txt"), html::DATA_HTML, include_in_local, false},
      {"archive item in a local document", file_url("vault.zip/secret.txt"), html::DATA_HTML, include_in_local,
       false},
      {"a document the host loads", file_url("secret.txt"), html::DATA_HTML, nullptr, false},
      {"data URL for a remote document", "data:,secret", html::DATA_STYLE, nullptr, false},
  };
  for (const row& r : rows) {
    test_support::debug_text debug;
    tool::handle<html::request> rq = new html::request(tool::string(r.url.c_str()), r.type);
    rq->for_element = r.el;
    EXPECT_TRUE(loader.resolve_request(&view, rq)) << r.what;
    if (r.refused) {
      EXPECT_EQ(rq->state(), html::REQUEST_FAILED) << r.what;
      EXPECT_EQ(rq->status(), html::STATUS_REFUSED) << r.what;
      EXPECT_EQ(rq->data.length(), 0) << r.what;
      EXPECT_NE(debug.text.find("refused to load \"" + r.url + "\""), std::string::npos) << debug.text;
    } else {
      EXPECT_EQ(rq->state(), html::REQUEST_SUCCEEDED) << r.what;
      EXPECT_EQ(loaded_text(rq->data), "secret") << r.what;
    }
  }
}

TEST_F(SourceLoader, HostParentAndNetworkComeBeforeTheSchemes) {
  // The host fills it.
  view.host_answer = 1;
  // res:logo alone would fail with 404, so success shows that the host was asked first.
  loaded hosted = load("res:logo");
  EXPECT_TRUE(hosted.answered);
  EXPECT_EQ(loaded_text(hosted.rq->data), "host");
  EXPECT_EQ(hosted.rq->state(), html::REQUEST_SUCCEEDED);
  EXPECT_EQ(view.completions, 1);

  // The host keeps it for later: pending, counted on the document.
  view.shown = new html::document(tool::chars("file:///app/main.htm"), html::TAG_HTML);
  // 0 with host_keeps means that the host will deliver later, so the loader must neither go on to
  // the file nor finish the request.
  view.host_answer = 0;
  view.host_keeps = true;
  loaded kept = load("file:///app/a.css", html::DATA_STYLE);
  EXPECT_FALSE(kept.answered);
  EXPECT_EQ(kept.rq->state(), html::REQUEST_PENDING);
  EXPECT_EQ(view.shown->pending_style_requests, 1);

  // A view without host asks its parent, whose host answers.
  source_view child;
  child.parent = &view;
  view.host_answer = 1;
  view.host_keeps = false;
  tool::handle<html::request> rq = new html::request(tool::string("halvir:no-such"), html::DATA_IMAGE);
  EXPECT_TRUE(loader.resolve_request(&child, rq));
  EXPECT_EQ(loaded_text(rq->data), "host");

  // Network URLs go to the HTTP client; without one the request fails as such.
  view.host_answer = -1;
  // answered is false although the request has failed: for network URLs the outcome is read from
  // the request, not from the return value.
  loaded net = load("http://example.com/x.css", html::DATA_STYLE);
  EXPECT_FALSE(net.answered);
  EXPECT_EQ(net.rq->state(), html::REQUEST_FAILED);
  EXPECT_EQ(net.rq->status(), html::STATUS_NO_CLIENT);
}

TEST(ArchiveRegistry, ViewsOnSeveralThreadsShareIt) {
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([t] {
      // Every thread and round has a base of its own, 4 * 150 = 600 in all, so no thread replaces
      // another's archive.
      for (int i = 0; i < 150; ++i) {
        tool::handle<tool::cabinet> cab = new tool::cabinet();
        cab->base_url = tool::string::format("file:///threads/%d/%d/", t, i);
        html::register_cabinet(cab);
        tool::handle<tool::cabinet> found =
            html::registered_cabinet_for(tool::string::format("file:///threads/%d/%d/x.htm", t, i));
        ASSERT_TRUE(found);
        EXPECT_EQ(found->base_url, cab->base_url);
      }
    });
  for (std::thread& th : threads) th.join();
  // A later archive under the same base replaces the earlier one.
  int before = html::registered_cabinet_count();
  // The base 0/0 was registered by the first thread, so the count must stay as it is.
  tool::handle<tool::cabinet> again = new tool::cabinet();
  again->base_url = "file:///threads/0/0/";
  html::register_cabinet(again);
  EXPECT_EQ(html::registered_cabinet_count(), before);
  EXPECT_EQ(html::registered_cabinet_for(tool::string("file:///threads/0/0/y")).ptr(), again.ptr());
  // Positions run from 0 to before - 1, so this one is past the end and gives an empty handle.
  EXPECT_FALSE(html::registered_cabinet_at(before));
}

}  // namespace
