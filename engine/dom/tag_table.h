// The tag table: tag id by tag name, with each tag's default display, content kind and content
// model. Ids 0 to 144 are built in; names met later get the next ids.
#pragma once
#include <cstdint>
#include "base/array.h"
#include "base/string.h"
#include "dom/ports/style.h"

namespace html {

enum tag_id : uint32_t {
  TAG_UNKNOWN = 0,
  TAG_TT = 1,
  TAG_I = 2,
  TAG_B = 3,
  TAG_U = 4,
  TAG_STRIKE = 5,
  TAG_S = 6,
  TAG_Q = 7,
  TAG_DEL = 8,
  TAG_INS = 9,
  TAG_BIG = 10,
  TAG_SMALL = 11,
  TAG_SUB = 12,
  TAG_SUP = 13,
  TAG_EM = 14,
  TAG_STRONG = 15,
  TAG_DFN = 16,
  TAG_CODE = 17,
  TAG_SAMP = 18,
  TAG_KBD = 19,
  TAG_VAR = 20,
  TAG_CITE = 21,
  TAG_BR = 22,
  TAG_INPUT = 23,
  TAG_OUTPUT = 24,
  TAG_BUTTON = 25,
  TAG_SELECT = 26,
  TAG_TEXTAREA = 27,
  TAG_HTMLAREA = 28,
  TAG_RICHTEXT = 29,
  TAG_PLAINTEXT = 30,
  TAG_P = 31,
  TAG_TEXT = 32,
  TAG_BEFORE = 33,
  TAG_AFTER = 34,
  TAG_MARKER = 35,
  TAG_SHADE = 36,
  TAG_UL = 37,
  TAG_OL = 38,
  TAG_DL = 39,
  TAG_DIR = 40,
  TAG_MENU = 41,
  TAG_PRE = 42,
  TAG_DIV = 43,
  TAG_CENTER = 44,
  TAG_BLOCKQUOTE = 45,
  TAG_DD = 46,
  TAG_DT = 47,
  TAG_LI = 48,
  TAG_FORM = 49,
  TAG_HR = 50,
  TAG_SPLITTER = 51,
  TAG_H1 = 52,
  TAG_H2 = 53,
  TAG_H3 = 54,
  TAG_H4 = 55,
  TAG_H5 = 56,
  TAG_H6 = 57,
  TAG_ADDRESS = 58,
  TAG_A = 59,
  TAG_IMG = 60,
  TAG_FONT = 61,
  TAG_BASEFONT = 62,
  TAG_MAP = 63,
  TAG_AREA = 64,
  TAG_HTML = 65,
  TAG_BODY = 66,
  TAG_HEAD = 67,
  TAG_TABLE = 68,
  TAG_TD = 69,
  TAG_TH = 70,
  TAG_TBODY = 71,
  TAG_THEAD = 72,
  TAG_TFOOT = 73,
  TAG_CAPTION = 74,
  TAG_COL = 75,
  TAG_COLGROUP = 76,
  TAG_TR = 77,
  TAG_TITLE = 78,
  TAG_ISINDEX = 79,
  TAG_BASE = 80,
  TAG_STYLE = 81,
  TAG_META = 82,
  TAG_LINK = 83,
  TAG_SCRIPT = 84,
  TAG_COMPONENT = 85,
  TAG_REACTOR = 86,
  TAG_OPTION = 87,
  TAG_OPTGROUP = 88,
  TAG_OPTIONS = 89,
  TAG_WIDGET = 90,
  TAG_PARAM = 91,
  TAG_OBJECT = 92,
  TAG_FIELDSET = 93,
  TAG_LEGEND = 94,
  TAG_SPAN = 95,
  TAG_LABEL = 96,
  TAG_NOBR = 97,
  TAG_IFRAME = 98,
  TAG_FRAME = 99,
  TAG_FRAMESET = 100,
  TAG_POPUP = 101,
  TAG_INCLUDE = 102,
  TAG_PICTURE = 103,
  TAG_SECTION = 104,
  TAG_ARTICLE = 105,
  TAG_ASIDE = 106,
  TAG_HGROUP = 107,
  TAG_HEADER = 108,
  TAG_FOOTER = 109,
  TAG_MAIN = 110,
  TAG_PAGEFRAME = 111,
  TAG_PAGEBOX = 112,
  TAG_NAV = 113,
  TAG_TOOLBAR = 114,
  TAG_MARK = 115,
  TAG_PROGRESS = 116,
  TAG_METER = 117,
  TAG_TIME = 118,
  TAG_FIGURE = 119,
  TAG_FIGCAPTION = 120,
  TAG_DETAILS = 121,
  TAG_SUMMARY = 122,
  TAG_SVG = 123,
  TAG_G = 124,
  TAG_PATH = 125,
  TAG_RECT = 126,
  TAG_CIRCLE = 127,
  TAG_ELLIPSE = 128,
  TAG_LINE = 129,
  TAG_POLYLINE = 130,
  TAG_POLYGON = 131,
  TAG_SWITCH = 132,
  TAG_USE = 133,
  TAG_DEFS = 134,
  TAG_MASK = 135,
  TAG_RADIALGRADIENT = 136,
  TAG_LINEARGRADIENT = 137,
  TAG_STOP = 138,
  TAG_VIDEO = 139,
  TAG_SOURCE = 140,
  TAG_CANVAS = 141,
  TAG_SERVICE = 142,
  TAG_FRAGMENT = 143,
  TAG_TOTAL = 144,
};

namespace tag {

// Display codes.
enum display_code : int32_t {
  DISPLAY_NOT_GIVEN = 0,
  DISPLAY_INLINE_BLOCK = 1,
  DISPLAY_BLOCK = 2,
  DISPLAY_INLINE = 3,
  DISPLAY_TABLE = 4,
  DISPLAY_ROW_GROUP = 5,
  DISPLAY_ROW = 6,
  DISPLAY_CELL = 7,
  DISPLAY_NOT_RENDERED = 8,
};

// Content kinds.
enum kind_code : int32_t {
  KIND_NORMAL = 0,
  KIND_EMPTY = 1,     // void element: no content, no end tag
  KIND_RAW_TEXT = 2,  // read as text up to the matching end tag
};

// Content models.
enum model_code : int32_t {
  MODEL_BLOCK = 0,
  MODEL_INLINE = 1,
  MODEL_TRANSPARENT = 2,
  MODEL_NO_MARKUP = 3,
  MODEL_ATOMIC_INLINE = 5,
};

struct tag_def {
  tool::string name;  // lower case
  int32_t display = 0;
  int32_t kind = 0;
  int32_t model = 0;
  tool::handle<style_prop_list> defaults;  // null until the per-tag default styles are built
};

// The table of tag names. The process has one, filled at start-up; others serve tests.
class table {
 public:
  // Ids are kept below this, so a tag id fits 16 bits.
  static constexpr int max_tags = 0x10000;

  explicit table(int capacity = max_tags);
  table(const table&) = delete;
  table& operator=(const table&) = delete;
  ~table();

  bool register_tag(tool::chars name, int32_t display, int32_t kind, int32_t model);
  // A full table answers 0 for a new name.
  int symbol(tool::chars name, bool add);
  tool::string name(int& id) const;
  const tag_def* at(int id) const;
  tag_def* at(int id);
  int count() const;
  void release_defaults();

 private:
  struct impl;
  impl* impl_;
};

// The process table; the functions below use it under the global lock.
table& process_table();

// Appends a new tag (true); for a known one releases its defaults and answers false.
bool register_tag(tool::chars name, int32_t display, int32_t kind, int32_t model);
// The tag id of a name in any letter case. An unknown name is appended with the add flag, else
// answers 0.
int symbol(const tool::string& name, bool add);
int symbol_of_chars(tool::chars name);
// The lower-case name; an id past the table is reset to 0 in the caller's variable.
tool::string name(int& id);
int32_t type(int id);
int32_t content_kind(int id);
int32_t model(int id);
// The stored characters, read without the lock while the table is being built.
const char* name_chars(int id);
// The ids of the inline tags except A, in id order.
void inline_tags(tool::array<int32_t>& out);
// Registers the built-in tags.
void register_builtin_tags();

}  // namespace tag
}  // namespace html
