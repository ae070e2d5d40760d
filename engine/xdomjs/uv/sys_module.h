// The "@sys" module: files, directories and watching, sockets, pipes and terminals, child
// processes, name resolution and system information, over the thread's libuv loop.
#pragma once
#include <string>
#include "quickjs.h"

namespace qjs {

// The module definition for a context; null when the engine failed (an exception is then pending).
JSModuleDef* make_sys_module(JSContext* ctx, const char* name);

// Whether the context's document may not have the module: a document from a network host, unless
// the host allowed it.
bool sys_module_refused(JSContext* ctx);

// Whether documents from network hosts may import the module (an engine option; off by default).
void set_sys_module_for_network_documents(bool allowed);
bool sys_module_for_network_documents();

// The path of an open "@sys" File object (what a request body sends as a file part); false for any
// other value or a closed File.
bool sys_file_path(JSContext* ctx, JSValueConst value, std::string* path);

// Closes the handles and drops the pending operations of the context's objects: called while the
// context is torn down, so that no callback finds it gone.
void close_sys_handles(JSContext* ctx);

}  // namespace qjs
