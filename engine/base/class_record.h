// Script class records made from their member tables, the counts taken from the tables.
#pragma once
#include <cstddef>
#include <cstdint>
#include "base/asset.h"

// Builds a script class record from a name, a property table and a method table. The
// make_class_record overloads take the tables as arrays, so the compiler deduces each count, and
// they all pass through this function. An absent or empty table becomes a null pointer with a
// count of 0. The record points at the tables instead of copying them, so they must outlive it.
constexpr hom_class_record class_record_over(const char* name, const hom_property_entry* properties,
                                             size_t property_count, const hom_method_entry* methods,
                                             size_t method_count) {
  hom_class_record r;
  r.name = name;
  r.properties = property_count ? properties : nullptr;
  r.property_count = int32_t(property_count);
  r.methods = method_count ? methods : nullptr;
  r.method_count = int32_t(method_count);
  return r;
}

template <size_t P, size_t M>
constexpr hom_class_record make_class_record(const char* name, const hom_property_entry (&properties)[P],
                                             const hom_method_entry (&methods)[M]) {
  return class_record_over(name, properties, P, methods, M);
}
template <size_t P>
constexpr hom_class_record make_class_record(const char* name, const hom_property_entry (&properties)[P]) {
  return class_record_over(name, properties, P, nullptr, 0);
}
template <size_t M>
constexpr hom_class_record make_class_record(const char* name, const hom_method_entry (&methods)[M]) {
  return class_record_over(name, nullptr, 0, methods, M);
}
