// Base value: plants an upward include.
#pragma once
#include "dom/node.h"
