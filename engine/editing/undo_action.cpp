/*
 * Runs an action's chain of changes backwards for undo and forwards for redo, then sets the
 * selection. Positions survive the edit as index paths: path_of stores one before and after the
 * step, and position_of resolves it once the tree has the matching shape again, so the changes
 * must run before the selection is set. An action has to be constructed before its first change is
 * made, and record_selection_after called after its last.
 */
#include "editing/undo_action.h"
#include <atomic>
#include "dom/bookmark.h"
#include "dom/element.h"
#include "dom/ports/view.h"
#include "dom/tag_table.h"
#include "editing/editing_ctx.h"

namespace html::behavior {

namespace {
// Atomic, so that actions constructed on different threads still get different numbers; counting
// starts at 1.
std::atomic<uint64_t> next_action_serial{1};
}  // namespace

// ---- editing context defaults --------------------------------------------------------------------

bool is_block_like(view* v, element* el) {
  if (!el) return false;
  // Without a used style the tag table decides, so an element not styled yet still gets an answer.
  if (el->used_style) return el->is_block_container(v);
  switch (tag::type(int(el->tag))) {
    case 2:  // block
    case 4:  // table
    case 7:  // cell
      return true;
    default:
      return false;
  }
}

bool lies_in(const node* n, const element* root) {
  if (!n || !root) return false;
  for (const node* c = n; c; c = c->parent_ptr())
    if (c == root) return true;
  return false;
}

// When no ancestor is block-like, the topmost element reached is returned instead of null.
element* nearest_block(view* v, node* n) {
  element* top = nullptr;
  for (element* e = n ? n->element_or_parent() : nullptr; e; e = e->parent_ptr()) {
    if (is_block_like(v, e)) return e;
    top = e;
  }
  return top;
}

element* editing_ctx::block_of_node(view* v, node* n) {
  if (!n) return nullptr;
  element* r = root();
  element* b = nearest_block(v, n);
  // nearest_block may climb past the root, for instance when the root itself is not block-like;
  // such a result is replaced by the root.
  if (b && r && b->is_descendant_of(r, true)) return b;
  return r;
}

element* editing_ctx::block_at_position(view* v, const bookmark& pos) {
  if (!pos.valid()) return root();
  return block_of_node(v, pos.node);
}

bool editing_ctx::advance(view* v, bookmark& pos, uint32_t code, gool::point p) {
  element* r = root();
  return r && pos.valid() && move_caret_in(v, r, pos, code, p);
}

void queue_changed(view* v, element* el) {
  if (v && el) v->queue_element_update(el, UPDATE_CHILDREN_CHANGED);
}

// ---- paths ---------------------------------------------------------------------------------------

position_path path_of(editing_ctx& ctx, const bookmark& pos) {
  position_path out;
  element* r = ctx.root();
  // A node outside the root is treated like an invalid position, since child indices under r
  // cannot name it.
  if (!r || !pos.valid() || !pos.node->is_descendant_of(r, true)) return out;
  pos.path_under(out, r);
  return out;
}

bookmark position_of(editing_ctx& ctx, const position_path& path) {
  return bookmark::from_path(path(), ctx.root());
}

// ---- actions -------------------------------------------------------------------------------------

action::action(editing_ctx& ctx, const tool::ustring& name)
    : name(name), caret_before(path_of(ctx, ctx.caret())), serial(next_action_serial++) {}

void action::add(atomic_action* change) {
  change->next = head;
  head = change;
}

void action::take_changes(action& other) {
  if (!other.head) return;
  atomic_action* oldest = other.head;
  while (oldest->next) oldest = oldest->next;
  // With B, A here and D, C in the other (newest first), C is linked to B and the head becomes D:
  // D, C, B, A. Linking must come before head is overwritten, which would drop this action's own
  // changes.
  oldest->next = head;
  head = other.head;
  other.head = nullptr;
}

void action::undo_changes(view* v, editing_ctx& ctx) {
  // Each change's undo runs while the action holds the whole chain.
  for (tool::handle<atomic_action> c = head; c; c = c->next) c->undo(v, ctx);
}

void action::redo_changes(view* v, editing_ctx& ctx) {
  // The links run from newest to oldest, so the chain is collected and walked from its end: C, B,
  // A is redone as A, B, C.
  tool::array<tool::handle<atomic_action>> chain;
  for (tool::handle<atomic_action> c = head; c; c = c->next) chain.push(c);
  for (int i = chain.length(); i-- > 0;) chain[i]->redo(v, ctx);
}

void action::undo(view* v, editing_ctx& ctx) {
  undo_changes(v, ctx);
  ctx.set_selection(v, position_of(ctx, caret_before), bookmark());
}

void action::redo(view* v, editing_ctx& ctx) {
  redo_changes(v, ctx);
  ctx.set_selection(v, position_of(ctx, caret_after), bookmark());
}

void action::record_selection_after(editing_ctx& ctx) { caret_after = path_of(ctx, ctx.caret()); }

range_action::range_action(editing_ctx& ctx, const tool::ustring& name)
    : action(ctx, name), anchor_before(path_of(ctx, ctx.anchor())) {}

// The range comes back with its ends exchanged: the caret where the anchor was.
void range_action::undo(view* v, editing_ctx& ctx) {
  undo_changes(v, ctx);
  ctx.set_selection(v, position_of(ctx, anchor_before), position_of(ctx, caret_before));
}

void range_action::redo(view* v, editing_ctx& ctx) {
  redo_changes(v, ctx);
  // The ends are exchanged here too: the anchor goes where action::redo passes the caret.
  ctx.set_selection(v, position_of(ctx, anchor_after), position_of(ctx, caret_after));
}

void range_action::record_selection_after(editing_ctx& ctx) {
  // Fills caret_after, which redo needs together with anchor_after.
  action::record_selection_after(ctx);
  anchor_after = path_of(ctx, ctx.anchor());
}

}  // namespace html::behavior
