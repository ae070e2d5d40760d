// The style-sheet parser: turns the text of one style sheet into rules of a style bag. It reads the
// rule list (selector groups with their declaration blocks, and at-rules), builds one declaration
// list per block, enters one rule per selector, and hands each at-rule to its reader. It never
// stops at an error: it reports the problem on the debug output with the sheet's URL and line,
// skips to where it can go on and keeps what it read.
//
// css_parser.cpp: rule lists, declaration blocks, skipping; css_parser_conditions.cpp: "import",
// "include", "media", "supports"; css_parser_sets.cpp: "set", "const", "mixin" and mixin uses;
// css_parser_keyframes.cpp: "keyframes"; css_parser_fonts.cpp: "font-face";
// css_parser_image_map.cpp: "image-map".
//
// Values of constants, mixin items and keyframes resolve "@name" constants through the current bag
// like declarations do; a constant there would otherwise read as nothing.
#pragma once
#include <cstdint>
#include "base/array.h"
#include "base/eval/conduit.h"
#include "base/string.h"
#include "base/value.h"
#include "style/selectors/selector.h"
#include "style/syntax/css_tokenizer.h"

namespace html {

class document;
class request;
class mixin;
class style_bag;
class style_prop_list;

class css_parser : public css_tokenizer {
 public:
  // Blocks ("media", "supports", "set") nest at most this deep; deeper ones are skipped.
  static constexpr int max_block_depth = 32;
  // Sheets import one another at most this deep.
  static constexpr int max_import_depth = 16;

  // The current bag starts as the document's bag (a private one when the document has none).
  css_parser(const tool::string& origin_key, tool::wchars text, document* doc, const tool::string& sheet_url,
             int first_line);
  ~css_parser();
  css_parser(const css_parser&) = delete;
  css_parser& operator=(const css_parser&) = delete;

  // Reads the whole rule list into the target (null: the document's bag). False when the condition
  // does not compile, or does not hold and `keep` is clear (then nothing is read).
  bool parse_style_sheet(tool::wchars condition, bool keep, style_bag* target = nullptr);
  // Rules and at-rules up to the end of the text or an unmatched "}" (consumed). Imports advance
  // the key.
  bool parse_rules(style_bag* target, tool::string& key);
  // Declarations up to and including the matching "}"; false at the end of the text or after an
  // error that abandons the block.
  bool parse_declaration_block(style_prop_list* list);
  // Value tokens up to and including ";" or "}"; returns that token.
  int skip_statement();
  // Declaration tokens up to the "}" that closes the block (depth 1) or the next block (depth 0).
  void skip_block(int depth);

  // The at-rule readers, called right after the at-keyword.
  void parse_import(const tool::string& key);
  void parse_include();
  void parse_media(style_bag* target);
  void parse_supports(style_bag* target);
  void parse_set(style_bag* outer);
  void parse_const(style_bag* target);
  void parse_mixin(style_bag* target);
  // A use "@name" or "@name(args)" whose name was just read: into the list, or into the mixin
  // being defined.
  void apply_mixin(style_prop_list* list, mixin* defining, int32_t message_line);
  void parse_keyframes(style_bag* target);
  // "font-face": loads the file through the document's view and installs it from memory.
  void parse_font_face();
  // "image-map": defines the named map in the document.
  void parse_image_map();
  tool::array<tool::value> read_items();

  // Whether a "supports" condition such as "(display: flex) and not (display: nope)" holds; false
  // when it does not parse.
  static bool supports(tool::wchars condition_text, document* doc);

  // The bag the document's sheets fill; null for a document without a style bag.
  static style_bag* document_bag(document* doc);

  tool::string origin;  // the key stamped on rules and constants
  tool::string url;     // the sheet's URL: messages and the base of relative URLs
  tool::handle<document> doc;
  style_bag* current_bag = nullptr;
  tool::handle<tool::eval::conduit> condition;
  // The sheets being imported around this one, this one last: a URL found here is a cycle.
  tool::array<tool::string> import_chain;

 private:
  // Whether the condition in force held when it was evaluated (true without one).
  bool condition_holds() const;
  // At a block's opening: false (with a warning) when blocks nest too deep; else the caller
  // leaves it with leave_block.
  bool enter_block();
  void leave_block() { --depth_; }
  // The rule loop of a sheet, a conditional block or a "set" (which accepts fewer at-rules). True
  // when a "}" closed it, false at the end of the text.
  bool parse_rule_list(style_bag* target, tool::string& key, bool in_set);

  int depth_ = 0;
  tool::handle<style_bag> own_bag_;  // for a document without a bag of its own
  selector_list pending_;            // selectors read, waiting for their block
};

// A "font-style" value of a font face: 0 normal, 1 italic, 2 oblique, 0x80000001 inherited, or
// an integer as it is; false for anything else.
bool font_style_from_value(const tool::value& v, int32_t& out);

}  // namespace html
