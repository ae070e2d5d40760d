// The shell interfaces the layer supplies so far (kept apart from sys/windows.h, as Windows code
// includes the shell's headers on their own).
#pragma once

#include "sys/shell/dialogs.h"
#include "sys/shell/execute.h"
#include "sys/shell/folders.h"
#include "sys/shell/image_list.h"
#include "sys/shell/path.h"
#include "sys/shell/shell_item.h"
#include "sys/shell/tray.h"
