/*
 * Expands, collapses and checks the options of tree-shaped lists on top of select_ctl. Key and
 * mouse handlers pick an item, and expand or collapse switches the state bits of its node, posts
 * the event and may move the current item; input not taken here goes on to the base class. In the
 * first control the current item is a caption while the bits sit on its parent OPTION; in the
 * second one OPTION plays both parts. The check marks build on the second: a toggle spreads down
 * to nested options, then the nodes above are worked out again from what lies below them.
 */
#include "controls/tree_list.h"
#include "controls/control_support.h"
#include "controls/list_support.h"
#include "dom/tag_table.h"
#include "style/selectors/selector_query.h"
#include "view/event.h"

namespace html {
namespace behavior {

using namespace state_bits;

namespace {

// Accepts null, so callers can pass parent_element() or icon_element unchecked.
bool is_node(const element* e) { return e && e->tag == TAG_OPTION && (e->get_state(false) & NODE); }

// The first element child of a node parent: the node's caption.
bool is_caption(const element* e) {
  // Only a direct child counts: an element deeper inside the caption gives false.
  element* p = e ? e->parent_element() : nullptr;
  return is_node(p) && p->first_element_child() == e;
}

// The nearest node at or above the element, inside the list; with `expanded_only`, expanded ones.
element* node_above(element* list, element* from, bool expanded_only) {
  // The search starts at `from` itself and stops before the list, so the list is never taken for a
  // node. A null `from` gives null.
  for (element* e = from; e && e != list; e = e->parent_element())
    if (is_node(e) && (!expanded_only || (e->state & EXPANDED))) return e;
  return nullptr;
}

// ArrowRight expands and ArrowLeft collapses; a right-to-left list swaps them. 1, -1 or 0.
int expand_direction(element* el, uint32_t key) {
  // In a right-to-left list KEY_LEFT gives -1, negated to 1, so it expands. Other keys stay 0
  // either way and the callers pass them on.
  int d = key == KEY_RIGHT ? 1 : key == KEY_LEFT ? -1 : 0;
  return (el->state & RTL) ? -d : d;
}

void post_now(view* v, element* node, uint32_t code) {
  if (host_view* hv = live_view(v)) {
    tool::handle<event_behavior> e(new event_behavior(node, node, code, 0));
    hv->post_event(e, false);
  }
}

// Called with the whole list rather than the node, since showing or hiding nested options changes
// the size of everything around them. Skipped when the element no longer belongs to the view.
void relayout(view* v, element* el) {
  if (host_view* hv = live_view(v); hv && belongs_to(el, hv)) {
    el->drop_layout(v);
    hv->queue_element_update(el, UPDATE_REMEASURE);
  }
}

}  // namespace

// ---- tree ---------------------------------------------------------------------------------------

bool tree_ctl::is_option(view* v, element* el) {
  // Items are leaf options and captions; the node itself is not one. A null view skips the
  // visibility test.
  if (el->tag == TAG_OPTION && !is_node(el) && !(el->state & DISABLED)) return !v || el->is_visible_up_to(v, nullptr);
  if (is_caption(el)) return !v || el->is_visible_up_to(v, nullptr);
  return false;
}

// The item may be a caption, a node or an element inside one. A collapsed node opens, and with
// `move_on` its caption becomes current; if it is already open, `move_on` steps to the next item
// instead.
bool tree_ctl::expand(view* v, element* el, element* item, bool move_on) {
  // A leaf option is refused here because node_above would find the node around it, and ArrowRight
  // on the leaf would then act on that node.
  if (!item || (item->tag == TAG_OPTION && !is_caption(item) && !is_node(item))) return false;
  element* node = node_above(el, item, false);
  if (!node) return false;
  tool::handle<element> hold(node);
  if (node->state & COLLAPSED) {
    set_states(v, node, EXPANDED);
    post_now(v, node, ELEMENT_EXPANDED);
    if (move_on) set_current(v, el, node->first_element_child(), 0, false);
    return true;
  }
  if (move_on) return move_current(v, el, MOVE_NEXT, 0, BY_MOUSE);
  return false;
}

// Works in steps. On a leaf, ArrowLeft only moves to the caption of the nearest expanded node; on
// that caption the next press collapses it. A third press finds the node no longer expanded, so
// the search reaches the next expanded node outward and moves to its caption.
bool tree_ctl::collapse(view* v, element* el, element* item, bool move_on) {
  element* node = node_above(el, item, true);
  if (!node) return false;
  // The handle keeps the node alive through the state change and the calls that follow it.
  tool::handle<element> hold(node);
  if (!(is_caption(item) && item->parent_element() == node)) {
    set_current(v, el, node->first_element_child(), 0, false);
    return true;
  }
  set_states(v, node, COLLAPSED);
  post_now(v, node, ELEMENT_COLLAPSED);
  if (move_on) set_current(v, el, node->first_element_child(), 0, false);
  return true;
}

// The caption is passed on rather than the node, because collapse closes a node only when given
// its caption and otherwise just moves the current item.
bool tree_ctl::toggle(view* v, element* el, element* caption, bool move_on) {
  if (!is_caption(caption)) return false;
  element* node = caption->parent_element();
  return (node->state & EXPANDED) ? collapse(v, el, caption, move_on) : expand(v, el, caption, move_on);
}

bool tree_ctl::on_key(view* v, element* el, event_key* e) {
  if (e->code == KEY_DOWN_EVENT)
    if (int d = expand_direction(el, e->key)) {
      element* c = current_option();
      if (!c) return select_ctl::on_key(v, el, e);
      tool::handle<element> hold(c);
      // Once there is a current item the arrow key ends here: select_ctl does not see it even if
      // nothing was expanded.
      return d > 0 ? expand(v, el, c, true) : collapse(v, el, c, true);
    }
  return select_ctl::on_key(v, el, e);
}

bool tree_ctl::on_mouse(view* v, element* el, event_mouse* e) {
  if ((e->code == M_DOWN || e->code == M_DCLICK) && is_node(e->icon_element) && e->icon_element != el) {
    tool::handle<element> node(e->icon_element);
    // With `move_on` false the current item stays where it is. The press counts as handled
    // whatever toggle answers.
    toggle(v, el, node->first_element_child(), false);
    return true;
  }
  return select_ctl::on_mouse(v, el, e);
}

bool tree_ctl::on_option_mouse(view* v, element* el, event_mouse* e, element* option) {
  if (e->code == M_DCLICK && main_button(e) && is_node(option->parent_element()))
    return toggle(v, el, option, true);
  return select_ctl::on_option_mouse(v, el, e, option);
}

// ---- tree-view ----------------------------------------------------------------------------------

bool tree_view_ctl::is_option(view* v, element* el) {
  return el->tag == TAG_OPTION && !(el->state & DISABLED) && (!v || el->is_visible_up_to(v, nullptr));
}

// Takes the node itself, not its caption. Opening a node leaves it current even with `move_on`; a
// further ArrowRight, finding it open, moves to the next option.
bool tree_view_ctl::expand(view* v, element* el, element* option, bool move_on) {
  if (!is_node(option) || !option->is_inside(el, false)) return false;
  tool::handle<element> hold(option);
  if (option->state & COLLAPSED) {
    set_states(v, option, EXPANDED);
    post_now(v, option, ELEMENT_EXPANDED);
    relayout(v, el);
    return true;
  }
  if (move_on) return move_current(v, el, MOVE_NEXT, 0, BY_MOUSE);
  return false;
}

bool tree_view_ctl::collapse(view* v, element* el, element* option, bool move_on) {
  if (!option || !option->is_inside(el, false)) return false;
  tool::handle<element> hold(option);
  if (option->state & EXPANDED) {
    set_states(v, option, COLLAPSED);
    post_now(v, option, ELEMENT_COLLAPSED);
    relayout(v, el);
    return true;
  }
  // The search starts at the parent, so a collapsed node does not find itself. ArrowLeft on a leaf
  // goes to its node, and a second press collapses that node.
  if (move_on)
    if (element* node = node_above(el, option->parent_element(), false)) {
      set_current(v, el, node, 0, false);
      return true;
    }
  return false;
}

bool tree_view_ctl::on_key(view* v, element* el, event_key* e) {
  if (e->code == KEY_DOWN_EVENT)
    if (int d = expand_direction(el, e->key)) {
      element* c = current_option();
      if (!c) return select_ctl::on_key(v, el, e);
      tool::handle<element> hold(c);
      return d > 0 ? expand(v, el, c, true) : collapse(v, el, c, true);
    }
  return select_ctl::on_key(v, el, e);
}

bool tree_view_ctl::on_mouse(view* v, element* el, event_mouse* e) {
  element* icon = e->icon_element;
  if ((e->code == M_DOWN || e->code == M_DCLICK) && icon && icon != el) {
    // The icon may belong to an element inside the node, so the nearest node above it is used. An
    // icon with no node around it falls through to select_ctl.
    if (element* node = is_node(icon) ? icon : node_above(el, icon, false)) {
      tool::handle<element> hold(node);
      return (node->state & EXPANDED) ? collapse(v, el, node, false) : expand(v, el, node, false);
    }
  }
  // The press on this icon was already used to open or close the node, so its release is kept from
  // select_ctl.
  if (e->code == M_UP && icon && is_node(icon)) return true;
  return select_ctl::on_mouse(v, el, e);
}

bool tree_view_ctl::on_option_mouse(view* v, element* el, event_mouse* e, element* option) {
  if (e->code == M_DCLICK && main_button(e) && is_node(option)) {
    element* caption = option->first_element_child();
    // The node's element also contains its nested options, so the target must lie in the caption
    // for the double click to count.
    if (caption && e->target && e->target->is_inside(caption, true))
      return (option->state & EXPANDED) ? collapse(v, el, option, true) : expand(v, el, option, true);
  }
  return select_ctl::on_option_mouse(v, el, e, option);
}

// ---- tree-checkmarks ----------------------------------------------------------------------------

int tree_checkmarks_ctl::check_state(const element* option) {
  // INCOMPLETE is tested first and wins over CHECKED. An option with none of the three bits reads
  // as unchecked.
  if (option->state & INCOMPLETE) return 3;
  return (option->state & CHECKED) ? 2 : 1;
}

// State 3 sets UNCHECKED together with INCOMPLETE, so UNCHECKED alone does not tell 1 from 3: ask
// check_state. Setting the state an option already has changes no bits and asks for no restyle.
void tree_checkmarks_ctl::set_check_state(view* v, element* option, int s) {
  if (check_state(option) == s) return;
  if (s == 1) option->state = (option->state | UNCHECKED) & ~(CHECKED | INCOMPLETE);
  else if (s == 2) option->state = (option->state | CHECKED) & ~(INCOMPLETE | UNCHECKED);
  else option->state = (option->state | INCOMPLETE | UNCHECKED) & ~CHECKED;
  restyle_later(v, option);
}

// Works from the bottom up: each child node is settled by recursion before it counts for its
// parent. Children 2 and 1 give 3, 2 and 2 give 2, and a node with no countable options gives 1.
// The answer for `node` itself is returned, not stored. Children that fail is_enabled_option keep
// their marks and are not counted.
int tree_checkmarks_ctl::update_check_states(view* v, element* node) {
  bool any_checked = false, any_unchecked = false, any = false;
  for (element* c = node->first_element_child(); c; c = c->next_element_sibling()) {
    if (!is_enabled_option(c)) continue;
    int s = is_node(c) ? update_check_states(v, c) : check_state(c);
    set_check_state(v, c, s);
    any = true;
    if (s == 2) any_checked = true;
    else if (s == 1) any_unchecked = true;
    else any_checked = any_unchecked = true;
  }
  if (!any || !any_checked) return 1;
  return any_unchecked ? 3 : 2;
}

void tree_checkmarks_ctl::toggle_check(view* v, element* el, element* target) {
  element* option = nullptr;
  for (element* e = target; e && e != el; e = e->parent_element())
    if (e->tag == TAG_OPTION) {
      option = e;
      break;
    }
  if (!option) return;
  tool::handle<element> hold(option);
  // An incomplete option becomes checked, so repeated toggles go from 3 to 2 to 1 and then back to
  // 2.
  int s = ((option->state & CHECKED) && !(option->state & INCOMPLETE)) ? 1 : 2;
  if (is_node(option)) {
    // The options are gathered first, so setting the marks does not depend on walking the tree at
    // the same time.
    tool::array<tool::handle<element>> below;
    for (element* e = option->next_in_subtree(option); e; e = e->next_in_subtree(option))
      if (is_enabled_option(e)) below.push(e);
    for (auto& e : below) set_check_state(v, e, s);
  }
  set_check_state(v, option, s);
  // Goes from the nearest node outward, after the option's own mark is set, so outer nodes read
  // marks already brought up to date. Checking one of two options turns their node to 3, and that
  // 3 makes the next node out 3 as well.
  for (element* up = option->parent_element(); up && up != el; up = up->parent_element()) {
    if (!is_node(up)) continue;
    bool incomplete = false, checked = false, unchecked = false;
    for (element* e = up->next_in_subtree(up); e; e = e->next_in_subtree(up)) {
      if (!is_enabled_option(e)) continue;
      int cs = check_state(e);
      incomplete |= cs == 3;
      checked |= cs == 2;
      unchecked |= cs == 1;
    }
    set_check_state(v, up, incomplete || (checked && unchecked) ? 3 : checked ? 2 : 1);
  }
  // The reason is 1 for checked and 0 for unchecked. Marks are final before either event is
  // raised.
  int32_t reason = s == 2 ? 1 : 0;
  send_option_change(v, el, option, reason);
  notify_change(v, el, option, reason);
}

bool tree_checkmarks_ctl::attach(view* v, element* el) {
  attach_multiple(v, el);
  // Marks on nodes are derived from their options, so a mark a node had before is replaced.
  update_check_states(v, el);
  return true;
}

bool tree_checkmarks_ctl::set_value(view* v, element* el, const tool::value& val) {
  {
    // While busy is set, notify_change and send_option_change raise nothing. The guard ends before
    // the nodes are worked out again, which raises no change events of its own.
    busy_guard guard(busy);
    set_checked_values(v, el, val);
  }
  update_check_states(v, el);
  return true;
}

void tree_checkmarks_ctl::notify_change(view* v, element*, element* option, int32_t reason) {
  if (busy) return;
  post_behavior_event(v, option, option, LIST_VALUE_CHANGED, reason);
}

bool tree_checkmarks_ctl::send_option_change(view* v, element* el, element* option, int32_t reason) {
  if (busy) return false;
  return send_behavior_event(v, option, el, TREE_OPTION_CHANGED, reason);
}

bool tree_checkmarks_ctl::on_key(view* v, element* el, event_key* e) {
  if (e->code == KEY_DOWN_EVENT && e->key == KEY_SPACE)
    if (element* c = current_option()) {
      tool::handle<element> hold(c);
      toggle_check(v, el, c);
      return true;
    }
  return tree_view_ctl::on_key(v, el, e);
}

bool tree_checkmarks_ctl::on_event(view* v, element* el, event_behavior* e) {
  if (e->type() == BUTTON_CLICK && !e->is_sinking() && e->target && e->target->is_inside(el, false)) {
    // A click on a button inside an option toggles the nearest OPTION above it. The handle keeps
    // the target alive while the change events run.
    tool::handle<element> t(e->target);
    toggle_check(v, el, t);
    return true;
  }
  // Options may have come or gone, so the nodes are derived again; the event still goes on to the
  // base class.
  if (e->type() == CONTENT_CHANGED) update_check_states(v, el);
  return tree_view_ctl::on_event(v, el, e);
}

bool tree_checkmarks_ctl::on_option_mouse(view* v, element* el, event_mouse* e, element* option) {
  if (e->code == M_UP && main_button(e) && option->tag == TAG_OPTION) {
    element* icon = e->icon_element;
    // The check icon of a leaf is reported on the option itself, that of a node on its caption. An
    // icon reported on the node is the one that opens and closes it, handled in
    // tree_view_ctl::on_mouse.
    bool on_leaf = !is_node(option) && icon == option;
    bool on_node = is_node(option) && icon && option->first_element_child() == icon;
    if (on_leaf || on_node) {
      toggle_check(v, el, option);
      return true;
    }
  }
  return tree_view_ctl::on_option_mouse(v, el, e, option);
}

}  // namespace behavior
}  // namespace html
