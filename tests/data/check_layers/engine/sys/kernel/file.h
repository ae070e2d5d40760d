// A kernel header that plants an include of a family above it.
#pragma once
#include "sys/shell/folders.h"
