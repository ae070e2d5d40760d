// Script class records made from their member tables, the counts taken from the tables.
#pragma once
#include <cstddef>
#include <cstdint>
#include "base/asset.h"

// A record over member tables, their counts taken from the tables themselves.
template <size_t P, size_t M>
constexpr hom_class_record make_class_record(const char* name, const hom_property_entry (&properties)[P],
                                             const hom_method_entry (&methods)[M]) {
  hom_class_record r;
  r.name = name;
  r.properties = properties;
  r.property_count = int32_t(P);
  r.methods = methods;
  r.method_count = int32_t(M);
  return r;
}
template <size_t P>
constexpr hom_class_record make_class_record(const char* name, const hom_property_entry (&properties)[P]) {
  hom_class_record r;
  r.name = name;
  r.properties = properties;
  r.property_count = int32_t(P);
  return r;
}
template <size_t M>
constexpr hom_class_record make_class_record(const char* name, const hom_method_entry (&methods)[M]) {
  hom_class_record r;
  r.name = name;
  r.methods = methods;
  r.method_count = int32_t(M);
  return r;
}
