// The Windows interfaces the layer supplies so far.
#pragma once

#include "sys/wintypes.h"
#include "sys/kernel/clock.h"
#include "sys/kernel/debug.h"
#include "sys/kernel/error.h"
#include "sys/kernel/guid.h"
#include "sys/kernel/sync.h"
#include "sys/kernel/systime.h"
#include "sys/kernel/thread.h"
#include "sys/kernel/tls.h"
#include "sys/nls/codepage.h"
#include "sys/nls/compare.h"
#include "sys/user/syscolor.h"
