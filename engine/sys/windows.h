// The Windows interfaces the layer supplies so far.
#pragma once

#include "sys/wintypes.h"
#include "sys/kernel/clock.h"
#include "sys/kernel/debug.h"
#include "sys/kernel/error.h"
#include "sys/kernel/file.h"
#include "sys/kernel/handle.h"
#include "sys/kernel/mapping.h"
#include "sys/kernel/module.h"
#include "sys/kernel/sync.h"
#include "sys/kernel/sysinfo.h"
#include "sys/kernel/thread.h"
#include "sys/kernel/tls.h"
#include "sys/kernel/version.h"
#include "sys/nls/codepage.h"
#include "sys/nls/compare.h"
#include "sys/ole/task_memory.h"
