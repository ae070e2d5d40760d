// The file and folder dialogs a window shows for scripts, over the common dialogs.
#pragma once
#include "base/array.h"
#include "base/string.h"
#include "sys/user/user_types.h"

namespace mswin {

enum file_dialog_mode { DIALOG_OPEN = 0, DIALOG_SAVE = 1, DIALOG_OPEN_MULTIPLE = 2 };

// The chosen files' paths (none: cancelled). The filter is "description|pattern|..." pairs; the
// start path is split at its last separator into the start folder and the file name.
tool::array<tool::ustring> select_file(HWND owner, file_dialog_mode mode, tool::wchars caption, tool::wchars filter,
                                       tool::wchars extension, tool::wchars start_path);
// The chosen folder's path; empty when cancelled.
tool::ustring select_folder(HWND owner, tool::wchars caption, tool::wchars start_path);

}  // namespace mswin
