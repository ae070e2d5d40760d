// A debug-output callback for hosts that want the engine's diagnostics and their scripts' console
// output as text on a stream: halrun gives it stderr in debug mode.
#pragma once

namespace halvir {

// A halvir_debug_output callback: `file` is a FILE*; the text goes out as UTF-8 and ends with a
// line end. Lines that report errors (severity 2) or warnings (1) say so first.
void write_debug_output(void* file, unsigned subsystem, unsigned severity, const char16_t* text,
                        unsigned length);

}  // namespace halvir
