// The built-in resource archive: the files of the repository's resources/ folder, packed at build
// time by tools/pack_resources and linked into this library. It is opened on first use and kept
// for the life of the process; lookups are serialised by a lock, so each item is unpacked once.
#pragma once
#include "base/slice.h"
#include "net/resource_archive.h"

namespace html {

// The bytes of a built-in resource; empty when there is none. They stay valid for the process.
tool::bytes builtin_archive_resource(tool::wchars path);
// The master style sheet's resource ("ux-master.css").
tool::bytes master_style_resource();
// The packed archive itself.
tool::bytes builtin_archive_bytes();
// Makes the built-in archive the supplier of the engine's built-in resources.
void install_builtin_archive();

}  // namespace html
