// The style subsystem as the document core reaches it: the cascade services, the property
// converters and the evaluator of calc() lengths. install_style() installs them (the engine at
// start-up, tests and tools first thing) and builds the tag defaults when the name tables are
// already built.
#pragma once

namespace html {

void install_style();

}  // namespace html
