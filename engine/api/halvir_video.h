// Hosts that decode video themselves (C++): the destination interfaces of "video" and
// "custom-video" elements and the player interface a host may hand over with a stream. A host
// gets an element's destination through the host table's video_destination entry.
#pragma once
#include "api/halvir.h"
#include "base/video_destination.h"
