/*
 * Wraps the modal common dialogs: each function turns counted strings into the zero-terminated
 * forms the system wants, runs the dialog and converts its answer back. Local strings and buffers
 * back the pointers in the request structures, so they must outlive the dialog call.
 */
#include "platform/windows/file_dialogs.h"

#include <vector>
#include "sys/ole/task_memory.h"
#include "sys/shell/dialogs.h"

namespace mswin {

tool::array<tool::ustring> select_file(HWND owner, file_dialog_mode mode, tool::wchars caption, tool::wchars filter,
                                       tool::wchars extension, tool::wchars start_path) {
  // The dialog wants zero-separated strings closed by an empty one: "Text|*.txt" becomes "Text",
  // zero, "*.txt", zero, zero.
  std::u16string filters(filter.start, filter.length);
  for (char16_t& c : filters)
    if (c == u'|') c = 0;
  filters.push_back(0);
  filters.push_back(0);
  std::u16string path(start_path.start, start_path.length);
  for (char16_t& c : path)
    if (c == u'/') c = u'\\';
  std::u16string folder, name = path;
  // "C:/docs/a.txt" gives the folder "C:\docs" and the name "a.txt"; without a separator the whole
  // text is the name.
  size_t cut = path.rfind(u'\\');
  if (cut != std::u16string::npos) {
    folder = path.substr(0, cut);
    name = path.substr(cut + 1);
  }
  std::u16string title(caption.start, caption.length), ext(extension.start, extension.length);
  // Room for many files; a longer answer is asked again with the size the dialog reports.
  std::vector<char16_t> buffer(std::max<size_t>(name.size() + 1, 32768), u'\0');
  // The buffer carries the proposed name in and the answer out; its zero fill terminates the name.
  std::copy(name.begin(), name.end(), buffer.begin());
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = owner;
  ofn.lpstrFilter = filters.c_str();
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = buffer.data();
  ofn.nMaxFile = DWORD(buffer.size());
  ofn.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
  ofn.lpstrTitle = title.c_str();
  ofn.lpstrDefExt = ext.c_str();
  ofn.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_PATHMUSTEXIST;
  if (mode == DIALOG_SAVE)
    ofn.Flags |= OFN_OVERWRITEPROMPT;
  else
    ofn.Flags |= OFN_FILEMUSTEXIST;
  if (mode == DIALOG_OPEN_MULTIPLE) ofn.Flags |= OFN_ALLOWMULTISELECT;
  BOOL ok = mode == DIALOG_SAVE ? GetSaveFileNameW(&ofn) : GetOpenFileNameW(&ofn);
  tool::array<tool::ustring> chosen;
  if (!ok) return chosen;
  // One path, or (several files) the folder followed by the names.
  std::vector<std::u16string> parts;
  // An empty string ends the list, so each step skips one string and its zero.
  for (const char16_t* p = buffer.data(); *p; p += parts.back().size() + 1) parts.emplace_back(p);
  if (parts.size() == 1) {
    chosen.push(tool::ustring(tool::wchars(parts[0].data(), parts[0].size())));
  } else {
    // "C:\docs", "a.txt", "b.txt" become "C:\docs/a.txt" and "C:\docs/b.txt": the names come
    // without a folder.
    for (size_t i = 1; i < parts.size(); ++i) {
      std::u16string full = parts[0] + u"/" + parts[i];
      chosen.push(tool::ustring(tool::wchars(full.data(), full.size())));
    }
  }
  return chosen;
}

tool::ustring select_folder(HWND owner, tool::wchars caption, tool::wchars start_path) {
  std::u16string title(caption.start, caption.length);
  char16_t name[MAX_PATH] = {};
  BROWSEINFOW info{};
  info.hwndOwner = owner;
  info.pszDisplayName = name;
  info.lpszTitle = title.c_str();
  info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
  std::u16string start(start_path.start, start_path.length);
  // The start path becomes the root of the tree, so the user cannot browse above it; a null root
  // shows the whole desktop.
  PIDLIST_ABSOLUTE root = start.empty() ? nullptr : ILCreateFromPathW(start.c_str());
  info.pidlRoot = root;
  PIDLIST_ABSOLUTE list = SHBrowseForFolderW(&info);
  if (root) CoTaskMemFree(root);
  if (!list) return tool::ustring();
  char16_t path[MAX_PATH] = {};
  BOOL ok = SHGetPathFromIDListW(list, path);
  // The returned item list belongs to the caller, so it is freed once the path is extracted,
  // whether or not that worked.
  CoTaskMemFree(list);
  return ok ? tool::ustring(tool::wchars(path, std::char_traits<char16_t>::length(path))) : tool::ustring();
}

}  // namespace mswin
