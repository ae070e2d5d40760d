// The behavior registry: one process-wide table from behavior names to control factories, with
// 32 buckets fixed from static initialisation on and entries kept in insertion order. Names are
// compared byte by byte (case-sensitive) and hashed with the PJW/ELF hash. Built-in factories are
// registered once at start-up; a later registration under a name replaces the earlier factory.
#pragma once
#include <cstdint>
#include "base/string.h"
#include "controls/ctl_factory.h"

namespace html {

namespace behavior_registry {

constexpr int bucket_count = 32;

// The PJW/ELF hash of the name's bytes.
uint32_t hash_name(tool::chars name);
// The bucket the name falls into.
inline int bucket_of(tool::chars name) { return int(hash_name(name) % bucket_count); }

// The factory slot of the name: found, made (null) when `insert`, or null otherwise.
tool::handle<ctl_factory>* factory_slot(tool::chars name, bool insert);
// Registers the factory under its name, replacing (and releasing) any earlier one.
void register_factory(ctl_factory* f);
// The factory of the name, or null.
ctl_factory* find(tool::chars name);
// How many names the bucket holds.
int bucket_size(int bucket);
// Empties every bucket and releases the factories.
void clear();

}  // namespace behavior_registry

// A new control of the named behavior for the element through the registry; a factory that makes
// none counts as unknown. Null when nothing was made.
tool::handle<ctl> create_behavior(element* el, tool::chars name);

// Registers the built-in factories (once per process; the composition root does this).
void register_builtin_behaviors();

// Installs the registry as the document's behavior registry (the composition root does this).
void install_behavior_registry_service();

// Control parameters: the element's attribute of that name, else the custom property of that name
// in its computed style.
tool::ustring element_attribute_string(element* el, tool::chars name);
bool element_int_param(element* el, tool::chars name, int32_t& out);
bool element_number_param(element* el, tool::chars name, double& out);
// The custom property of that name in the element's computed style alone (undefined when none).
tool::value element_style_param(element* el, tool::chars name);

}  // namespace html
