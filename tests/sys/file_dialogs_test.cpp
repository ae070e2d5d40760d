// The common file and folder dialogs answered through the dialog provider: a multi-selection comes
// back as the folder and then the names (one file as its full path), answers longer than the
// caller's buffer are refused with the size needed and never written past it, a display name is
// cut to its buffer, and a cancel answers FALSE.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "sys/ole/task_memory.h"
#include "sys/shell/dialogs.h"

namespace {

class FileDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    sys::install_file_dialog_provider([this](const sys::file_dialog_request&) { return answer; });
  }
  void TearDown() override { sys::install_file_dialog_provider(nullptr); }
  // Opens with a buffer of `room` characters followed by guards; answers the strings it holds.
  std::vector<std::u16string> open(size_t room, BOOL* ok, bool multiple = true) {
    buffer.assign(room + 8, u'#');
    buffer[0] = 0;
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.lpstrFile = buffer.data();
    ofn.nMaxFile = DWORD(room);
    ofn.Flags = OFN_EXPLORER | (multiple ? OFN_ALLOWMULTISELECT : 0);
    *ok = GetOpenFileNameW(&ofn);
    EXPECT_TRUE(std::all_of(buffer.begin() + std::ptrdiff_t(room), buffer.end(), [](char16_t c) { return c == u'#'; }))
        << "written past the buffer";
    std::vector<std::u16string> out;
    if (!*ok) return out;
    for (const char16_t* p = buffer.data(); *p; p += out.back().size() + 1) out.emplace_back(p);
    return out;
  }
  std::vector<std::u16string> answer;
  std::vector<char16_t> buffer;
};

TEST_F(FileDialogs, SelectionsComeBackWithinTheCallersBuffer) {
  BOOL ok = FALSE;
  answer = {u"/home/u/one.txt", u"/home/u/two.txt"};
  EXPECT_EQ(open(64, &ok), (std::vector<std::u16string>{u"/home/u", u"one.txt", u"two.txt"}));
  EXPECT_TRUE(ok);
  // A multi-selection of one file is that file's full path alone.
  answer = {u"/home/u/one.txt"};
  EXPECT_EQ(open(64, &ok), (std::vector<std::u16string>{u"/home/u/one.txt"}));
  // Without multi-selection only the first file counts.
  answer = {u"/a/x", u"/a/y"};
  EXPECT_EQ(open(64, &ok, false), (std::vector<std::u16string>{u"/a/x"}));

  // Too long for the buffer: refused, the size needed in the first word, nothing past the buffer.
  answer = {u"/home/u/" + std::u16string(300, u'n')};
  open(100, &ok);
  EXPECT_FALSE(ok);
  EXPECT_EQ(CommDlgExtendedError(), FNERR_BUFFERTOOSMALL);
  EXPECT_EQ(buffer[0], char16_t(answer[0].size() + 2));

  // Cancelled: FALSE, no error.
  answer.clear();
  EXPECT_TRUE(open(64, &ok).empty());
  EXPECT_FALSE(ok);
  EXPECT_EQ(CommDlgExtendedError(), 0u);
}

TEST_F(FileDialogs, TheFoldersDisplayNameIsCutToItsBuffer) {
  answer = {u"/srv/" + std::u16string(400, u'd')};
  std::vector<char16_t> name(MAX_PATH + 4, u'#');
  BROWSEINFOW info{};
  info.pszDisplayName = name.data();
  PIDLIST_ABSOLUTE list = SHBrowseForFolderW(&info);
  EXPECT_EQ(std::u16string(name.data()).size(), size_t(MAX_PATH - 1));
  EXPECT_TRUE(std::all_of(name.begin() + MAX_PATH, name.end(), [](char16_t c) { return c == u'#'; }));
  // The whole path does not fit a MAX_PATH buffer: no path rather than a cut one.
  if (list) {
    std::vector<char16_t> path(MAX_PATH + 4, u'#');
    EXPECT_FALSE(SHGetPathFromIDListW(list, path.data()));
    EXPECT_TRUE(std::all_of(path.begin() + MAX_PATH, path.end(), [](char16_t c) { return c == u'#'; }));
    CoTaskMemFree(list);
  }
  answer.clear();
  EXPECT_EQ(SHBrowseForFolderW(&info), nullptr);
}

}  // namespace
