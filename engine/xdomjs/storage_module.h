// The "@storage" module: scripts open a database file and keep plain objects, arrays and indexes
// in it. Stored objects stay ordinary script objects: they are loaded from the file when a script
// first looks into them, written back when changed (at commit, at close, when they become the root
// or go into an index, or when the engine frees them), and emptied again after each write.
#pragma once
#include "quickjs.h"

namespace qjs {

// Closes the storages the context's scripts left open, writing their changed objects and
// committing: called while the context is torn down, before its objects go.
void close_open_storages(JSContext* ctx);

// The module definition for a context (its export "open").
JSModuleDef* make_storage_module(JSContext* ctx, const char* name);

}  // namespace qjs
