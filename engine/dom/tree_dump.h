// A node tree as compact text, for tests and developer tools: an element is its tag name, a '*'
// when engine-made, its attributes in brackets and its children in parentheses; text is quoted
// and comments are <!--...-->. With indent, each node goes on a line of its own.
#pragma once
#include "base/string.h"

namespace html {

class node;

tool::string dump_tree(const node* n, bool indent = false);

}  // namespace html
