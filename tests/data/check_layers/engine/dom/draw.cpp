#include "dom/node.h"
#include <cairo.h>
