/*
 * Serves COM task memory from the C heap.
 */
#include "sys/ole/task_memory.h"

#include <cstdlib>

// A zero size asks for one byte, so null means failure.
LPVOID WINAPI CoTaskMemAlloc(SIZE_T size) { return std::malloc(size ? size : 1); }

void WINAPI CoTaskMemFree(LPVOID memory) { std::free(memory); }
