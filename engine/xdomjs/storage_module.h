// The "@storage" module: scripts open a database file and keep plain objects, arrays and indexes
// in it. Stored objects stay ordinary script objects: they are loaded from the file when a script
// first looks into them, written back when changed (at commit, at close, when they become the root
// or go into an index, or when the engine frees them), and emptied again after each write.
#pragma once
#include "quickjs.h"

namespace qjs {

// The module definition for a context (its export "open").
JSModuleDef* make_storage_module(JSContext* ctx, const char* name);

}  // namespace qjs
