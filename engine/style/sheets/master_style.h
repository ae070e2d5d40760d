// The master style sheet: the engine's default rules, its standard style sets and the base sets
// that "set" at-rules may name. It is read on first use from the built-in resource "ux-master.css"
// into a document of its own (no view) whose bag is marked as master. The host may replace it or
// append to it; readers hold the bag through a counted reference, so a replacement never frees a
// bag another thread is reading, and an append builds a new bag rather than changing the old one.
#pragma once
#include "base/slice.h"
#include "dom/document.h"
#include "style/sheets/style_bag.h"

namespace html {

// The master bag, made on first use. Empty (not kept) while the built-in resource cannot be read.
tool::handle<doc_style_bag> master_style_bag();
// The document that holds it; null before first use.
tool::handle<document> master_style_document();
// UTF-8 text. Replacing: a new master made from the text alone ("halvir:master.css"). Appending:
// the text is read after the current master's rules, which it follows at equal specificity.
void set_master_style_sheet(tool::bytes text, bool append);
// The style set of that name: the document's own, else the master sheet's; null for "none" and
// for a name no bag declares.
tool::handle<style_bag> get_style_set(document* doc, const tool::string& name);
// Lets the master go (at shutdown); the next use reads the built-in resource again.
void release_master_style_sheet();

}  // namespace html
