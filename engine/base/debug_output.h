// The process-wide debug sink: diagnostics tagged with a subsystem code and a severity code.
//
// Until a host installs a sink of its own, text goes to the debugger output (OutputDebugStringW).
#pragma once

namespace tool {

// Receives the parameter given at installation, the two codes and UTF-16 text with its length in
// characters; the text need not be zero-terminated.
typedef void (*debug_output_callback)(void* parameter, unsigned subsystem, unsigned severity,
                                      const char16_t* text, unsigned length);

// The sink in place at start: writes the text to the debugger output.
void default_debug_output(void* parameter, unsigned subsystem, unsigned severity, const char16_t* text,
                          unsigned length);

// Installs the process-wide sink; a null callback silences the output.
void set_debug_output(debug_output_callback callback, void* parameter);

// Hands finished text to the process-wide sink.
void debug_output(unsigned subsystem, unsigned severity, const char16_t* text, unsigned length);

}  // namespace tool

// Formats narrow printf-style text (tool::string::format), converts it from the ANSI code page and
// hands it to the process-wide sink.
void debug_printf(unsigned subsystem, unsigned severity, const char* format, ...);
