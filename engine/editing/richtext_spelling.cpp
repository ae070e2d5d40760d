// Spelling in the rich-text editor: the content's misspelled words are marked a short while after
// each change, and the context menu opened over a marked word selects it and offers the checker's
// suggestions first, as items of class "replacement"; choosing one puts it in place of the word as
// one "insert text" step. The menu's "li.table-operations" item is enabled only where a table
// command can run.
#include "base/symbol_table.h"
#include "dom/attribute_names.h"
#include "dom/element_state.h"
#include "dom/ports/application.h"
#include "dom/tag_table.h"
#include "dom/text.h"
#include "editing/editing_events.h"
#include "editing/richtext_ctl.h"
#include "editing/table_ops.h"
#include "layout/selection_ctx.h"
#include "style/selectors/selector_query.h"
#include "view/event.h"
#include "view/host_view.h"

namespace html::behavior {

namespace {

// on_event compares these codes with the whole event type, whereas its default case masks the type
// before comparing it.
enum richtext_menu_code : uint32_t { RICHTEXT_MENU_ITEM_CLICK = 11, RICHTEXT_MENU_SETUP = 15, RICHTEXT_LANG_CHANGE = 25 };

constexpr uint32_t RICHTEXT_SPELLCHECK_DELAY_MS = 400;
// The length is written out by hand and has to match the 8 characters of the literal.
const tool::chars richtext_misspell_mark("misspell", 8);

// The language the content is written in: the nearest "lang" up from the element, else the
// view's.
tool::ustring content_language(view* v, element* el) {
  // An element whose "lang" is empty is passed over, so the search goes on to its ancestors. With
  // no language found and a view that is not a host_view, the result is an empty string.
  uint32_t lang = tool::intern_symbol("lang");
  for (element* e = el; e; e = e->parent_ptr()) {
    tool::ustring l;
    if (e->attributes.get(lang, l) && l.length()) return l;
  }
  auto* hv = dynamic_cast<host_view*>(v);
  return hv ? hv->language() : tool::ustring();
}

tool::handle<tool::spell_checker> checker_for_language(view* v, const tool::ustring& language) {
  // The view's own application wins over the current one; with neither, the result is null and
  // callers go without a checker.
  application_port* app = v && v->application() ? v->application() : application_port::current();
  return app ? app->spell_checker(language) : nullptr;
}

}  // namespace

bool richtext_ctl::spellcheck_enabled() const {
  if (!self_) return false;
  tool::ustring t;
  // A missing attribute means enabled; only the three words below switch checking off.
  if (!self_->attributes.get(tool::intern_symbol("spellcheck"), t)) return true;
  return !(t == u"false" || t == u"no" || t == u"off");
}

bool richtext_ctl::schedule_spellcheck(view* v) {
  if (!spellcheck_enabled()) return true;
  // A view that is not a host_view gets no timer, and the result is true all the same.
  if (auto* hv = dynamic_cast<host_view*>(v)) hv->set_timer(self_, RICHTEXT_SPELLCHECK_DELAY_MS, SPELLCHECK_TIMER, 1);
  return true;
}

bool richtext_ctl::spellcheck_now(view* v) {
  if (!spellcheck_enabled()) return false;
  // A checker already held is reused without looking at the language again; the
  // RICHTEXT_LANG_CHANGE case is what replaces it. The result is false on every path, so it does
  // not tell whether a check ran.
  if (!spell_checker) spell_checker = checker_for_language(v, content_language(v, self_));
  if (!spell_checker) return false;
  self_->check_spelling(v, spell_checker, 0);
  if (v) v->refresh(self_);
  return false;
}

bool richtext_ctl::misspelled_word_at_caret(bookmark& start, bookmark& end) {
  const bookmark& c = sel_->caret;
  if (!c.valid() || !c.node->is_text()) return false;
  node* t = c.node;
  // The caret lies between characters: its index, plus one when it stands after that character.
  // The character to its right is tried first, then the one to its left, so a caret at either edge
  // of a word finds it. In "a teh b" with 2 to 4 marked, a caret at 5 probes 4 and the word
  // becomes 2 to 5, the end being exclusive.
  int n = int(t->chars().length), at = c.index() + int(c.after);
  int probe = at < n && t->has_char_mark(at, richtext_misspell_mark) ? at : at - 1;
  if (probe < 0 || probe >= n || !t->has_char_mark(probe, richtext_misspell_mark)) return false;
  int s = probe, f = probe + 1;
  while (s > 0 && t->has_char_mark(s - 1, richtext_misspell_mark)) --s;
  while (f < n && t->has_char_mark(f, richtext_misspell_mark)) ++f;
  start = bookmark(t, s, false);
  end = bookmark(t, f, false);
  return true;
}

void richtext_ctl::setup_context_menu(view* v, event_behavior* e) {
  element* menu = e->source();
  if (!e->data.is_map()) e->data = tool::value::make_map();
  // A position already supplied with the event is kept. Otherwise the menu goes to the lower right
  // corner of the caret, measured before the word is selected below.
  if (e->data.get_item("x").is_undefined()) {
    gool::rect r = caret_rect_in_view(sel_->caret, v);
    if (!r.empty()) {
      e->data.set_prop("x", tool::value(r.right));
      e->data.set_prop("y", tool::value(r.bottom));
    }
  }
  if (!menu) return;
  uint32_t has_misspells = tool::intern_symbol("has-misspells");
  bookmark s, f;
  if (!spell_checker) {
    menu->remove_attribute(has_misspells, v);
  } else if (misspelled_word_at_caret(s, f)) {
    // Selecting the word is what makes a later click work: the click handler replaces whatever
    // lies between anchor and caret.
    set_selection(v, f, s);
    tool::ustring word(s.node->chars().sub(size_t(s.index()), size_t(f.index())));
    tool::array<tool::ustring> words = spell_checker->suggest(word);
    if (words.length()) {
      menu->set_attribute(has_misspells, tool::ustring(), v);
      element* list = select_first_element(v, menu, tool::wchars(u".suggestions"), false, false);
      if (list) {
        while (list->children.length()) list->children.last()->detach(1, v);
      } else {
        list = menu;
        // With no ".suggestions" element the items go into the menu itself. The separator is
        // inserted first, so the items put at index 0 afterwards all end up above it.
        menu->insert_child(0, new element(TAG_HR), v);
      }
      // Counting down while inserting at index 0 keeps the checker's order, its first suggestion
      // on top.
      for (int i = words.length(); i-- > 0;) {
        tool::handle<element> li(new element(TAG_LI));
        li->attributes.set(ATTR_CLASS, tool::ustring(u"replacement"));
        li->append_child(new html::text(words[i]()), nullptr);
        list->insert_child(0, li, v);
      }
    }
  }
  if (element* ops = select_first_element(v, menu, tool::wchars(u"li.table-operations"), false, false)) {
    bool on = false;
    if (is_enabled(self_)) {
      bool cells = sel_->update_type(v) == SELECTION_CELLS && sel_->selection_table && sel_->caret.valid();
      on = cells || current_table_cell(v, *this) != nullptr;
    }
    if (on)
      ops->state &= ~state_bits::DISABLED;
    else
      ops->state |= state_bits::DISABLED;
    // The state bits were changed directly, so the restyle is queued by hand.
    if (auto* hv = dynamic_cast<host_view*>(v)) hv->updates().queue_restyle(hv, ops);
  }
}

bool richtext_ctl::on_event(view* v, element* el, event_behavior* e) {
  if (!self_ || e->is_sinking()) return htmlarea_ctl::on_event(v, el, e);
  switch (e->type()) {
    case RICHTEXT_LANG_CHANGE:
      // When no checker exists for the new language, the one held so far stays in use.
      if (auto c = checker_for_language(v, content_language(v, self_))) {
        spell_checker = c;
        spellcheck_now(v);
      }
      break;
    case RICHTEXT_MENU_SETUP:
      if (e->target && (e->target == el || e->target->is_inside(el, false))) setup_context_menu(v, e);
      break;
    case RICHTEXT_MENU_ITEM_CLICK: {
      element* item = e->source();
      if (!item || item->attributes.find(ATTR_CLASS) != u"replacement" || !is_enabled(self_) || !sel_->caret.valid())
        break;
      // The replacement is read from the text child that setup_context_menu gave the item. This
      // case returns true without passing the event to htmlarea_ctl.
      node* first = item->first_child();
      tool::ustring word = first ? tool::ustring(first->chars()) : tool::ustring();
      replace_range_with_text(v, sel_->anchor, sel_->caret, word());
      schedule_spellcheck(v);
      if (auto* hv = dynamic_cast<host_view*>(v)) hv->set_focus(self_, 0, false);
      return true;
    }
    default:
      // Input only starts the delay; the event still goes on to htmlarea_ctl below.
      if ((e->type() & 0xFFF) == INPUT_EVENT) schedule_spellcheck(v);
      break;
  }
  return htmlarea_ctl::on_event(v, el, e);
}

}  // namespace html::behavior
