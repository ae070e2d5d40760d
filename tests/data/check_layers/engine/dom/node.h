// A node: includes what it may.
#pragma once
#include "base/value.h"
#include "sys/kernel/file.h"
