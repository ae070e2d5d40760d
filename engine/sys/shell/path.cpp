/*
 * Looks only at a path's first two characters, so "c:file" counts as absolute too.
 */
#include "sys/shell/path.h"

BOOL WINAPI PathIsRelativeW(LPCWSTR path) {
  if (!path || !*path) return TRUE;
  if (path[0] == u'/' || path[0] == u'\\') return FALSE;
  bool letter = (path[0] >= u'a' && path[0] <= u'z') || (path[0] >= u'A' && path[0] <= u'Z');
  return letter && path[1] == u':' ? FALSE : TRUE;
}
