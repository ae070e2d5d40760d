/*
 * Lets a script function change an editor's content as one undo step. run_update() creates a
 * transact_ctx, which opens an action on the element's editor, passes it to the function and then
 * finishes it by the function's answer: pushed to the undo history or undone. Script methods go
 * through call_transaction(), where a transaction_call checks the arguments and runs the body into
 * a step of its own that is then merged into the transaction's action. The methods work only until
 * finish(), which takes the action away.
 */
#include "editing/transact_ctx.h"
#include <exception>
#include <functional>
#include "base/object.h"
#include "base/utf.h"
#include "base/value_text.h"
#include "dom/control_marks.h"
#include "dom/document.h"
#include "dom/tag_table.h"
#include "dom/text.h"
#include "editing/range_ops.h"
#include "editing/richtext_ctl.h"
#include "editing/structure_changes.h"
#include "editing/text_changes.h"
#include "sys/user/beep.h"
#include "view/commands.h"
#include "view/host_view.h"

namespace html::behavior {

namespace {

long transaction_add_ref(hom_asset_t* a) { return static_cast<transact_ctx*>(a)->add_ref(); }
long transaction_release(hom_asset_t* a) { return static_cast<transact_ctx*>(a)->release(); }
// Answers 0 for any interface name and leaves the out pointer untouched.
long transaction_no_interface(hom_asset_t*, const char*, hom_asset_t**) { return 0; }
const hom_class_record* transaction_passport(hom_asset_t*) { return transact_ctx::script_class(); }

// The address of this table is also the type mark: from_asset() accepts an asset only when its isa
// points here, which makes the casts in the functions above valid.
const hom_asset_class transaction_asset_class{&transaction_add_ref, &transaction_release, &transaction_no_interface,
                                              &transaction_passport};

// A method that cannot run: the script sees an error with the text.
struct transaction_refusal {
  // Points to a string literal at every refuse() call, so it needs no copy and outlives the throw.
  const char* text;
};

[[noreturn]] void refuse(const char* text) { throw transaction_refusal{text}; }

tool::value position_value(const bookmark& p) {
  tool::value out = tool::value::make_array(0);
  if (!p.node) return out;
  out.push(tool::value::make_resource(p.node));
  // The script sees one plain offset: the position (4, true) becomes 5. A position without a node
  // is an empty array.
  out.push(tool::value(p.index() + int(p.after)));
  return out;
}

// Four values in a row: start node, start offset, end node, end offset. A missing node is null, so
// the places of the others do not shift.
tool::value range_value(const bookmark& s, const bookmark& e) {
  tool::value out = tool::value::make_array(0);
  out.push(s.node ? tool::value::make_resource(s.node) : tool::value::make_null());
  out.push(tool::value(s.index() + int(s.after)));
  out.push(e.node ? tool::value::make_resource(e.node) : tool::value::make_null());
  out.push(tool::value(e.index() + int(e.after)));
  return out;
}

// A missing argument reads as a default value, so the method bodies need not test the count.
tool::value argument(unsigned argc, const tool::value* argv, unsigned i) { return i < argc ? argv[i] : tool::value(); }

// The highest offset a position may have: the number of children of an element, or of characters
// otherwise.
int child_limit(const node* n) {
  if (const element* e = as_element(n)) return e->children.length();
  return int(n->chars().length);
}

// One call of a method: its arguments checked against the editor, its changes made into a step of
// their own that joins the transaction's action when the body succeeded.
class transaction_call {
 public:
  // A script may keep the transaction object and call it after the update ended; `act` is null by
  // then and the call is refused. The editor is held by a handle for the length of the call.
  transaction_call(hom_asset_t* a, unsigned argc, const tool::value* argv) : argc_(argc), argv_(argv) {
    t_ = transact_ctx::from_asset(a);
    if (!t_ || !t_->editor || !t_->editor->self()) refuse("the transaction has no editor");
    if (!t_->act) refuse("the transaction is over");
    ed_ = t_->editor;
    v_ = t_->host;
  }

  richtext_ctl& ed() { return *ed_; }
  html::view* v() { return v_; }
  element* root() {
    element* r = ed_->root();
    if (!r) refuse("the editor has no content");
    return r;
  }

  // A node of the edited content.
  node* node_at(unsigned i) {
    node* n = node_of_value(argument(argc_, argv_, i));
    if (!n) refuse("node expected");
    // Methods that must not touch the editor's root, such as setTag, deleteNode and unwrap, test
    // for it themselves.
    if (!lies_in(n, root())) refuse("the node is not in the editor");
    return n;
  }
  element* element_at(unsigned i) {
    element* e = as_element(node_at(i));
    if (!e) refuse("element expected");
    return e;
  }
  // A node that is in no tree yet (to be inserted or to wrap): a new node the script made is held
  // in a fragment until it is placed.
  node* free_node_at(unsigned i) {
    node* n = node_of_value(argument(argc_, argv_, i));
    if (!n) refuse("node expected");
    element* holder = n->parent_ptr();
    if ((holder && holder->tag != TAG_FRAGMENT) || n->is_document()) refuse("the node is in a tree already");
    // Taken out of the fragment so that the node has no parent when it is placed. This is done
    // directly on the node and is not recorded in the step.
    if (holder) n->detach(0, nullptr);
    return n;
  }
  bool has_node_at(unsigned i) { return node_of_value(argument(argc_, argv_, i)) != nullptr; }
  tool::value value_at(unsigned i) { return argument(argc_, argv_, i); }
  int int_at(unsigned i) { return argument(argc_, argv_, i).get_int(0); }
  tool::ustring text_at(unsigned i) {
    tool::value a = argument(argc_, argv_, i);
    // An undefined argument becomes the empty text instead of being converted.
    return a.is_undefined() ? tool::ustring() : tool::value_to_text(a);
  }
  // {node, offset} with the offset inside the node.
  bookmark position_at(unsigned node_index, unsigned offset_index) {
    node* n = node_at(node_index);
    int k = int_at(offset_index);
    // An offset equal to the limit is valid and means the end: a text of 5 characters takes 0 to
    // 5.
    if (k < 0 || k > child_limit(n)) refuse("the offset is outside the node");
    return bookmark(n, k, false);
  }

  // Runs the body into a step of its own; the answer goes to the script, a failure as an error.
  bool run(tool::value& result, const std::function<tool::value(action&)>& body) {
    // The step carries the name of the transaction's action but is separate from it, so its
    // changes can be undone without touching those of earlier calls.
    tool::handle<action> step(new action(*ed_, t_->act->name));
    // Operations that honour an open transaction record into the step, so a failing one is
    // undone alone.
    tool::handle<action> outer = ed_->open_transaction;
    ed_->open_transaction = step;
    const char* failure = nullptr;
    tool::string text;
    try {
      result = body(*step);
    } catch (const std::exception& x) {
      // The message is copied because the exception is gone after this block, while the text is
      // still needed for the error value.
      text = tool::string(x.what());
      failure = text.c_str();
    }
    ed_->open_transaction = outer;
    if (failure) {
      // Runs with the outer action open again, so whatever the undo does is not directed into the
      // failed step.
      step->undo(v_, *ed_);
      result = tool::value::make_error(failure);
      return false;
    }
    // Only now do the changes belong to the transaction, whose finish() will push or undo them
    // together with the rest.
    t_->act->take_changes(*step);
    return true;
  }

 private:
  unsigned argc_;
  const tool::value* argv_;
  transact_ctx* t_ = nullptr;
  tool::handle<richtext_ctl> ed_;
  html::view* v_ = nullptr;
};

using transaction_body = std::function<tool::value(transaction_call&, action&)>;

// The frame of every method: refusals and broken conditions become errors the script sees.
bool call_transaction(hom_asset_t* a, unsigned argc, const tool::value* argv, tool::value& result,
                      const transaction_body& body) {
  // The constructor is inside the try block too, because it refuses a call on a finished
  // transaction or one without an editor.
  try {
    transaction_call call(a, argc, argv);
    return call.run(result, [&](action& step) { return body(call, step); });
  } catch (const transaction_refusal& r) {
    result = tool::value::make_error(r.text);
    return false;
  }
}

// Deletes the range between the editor's anchor and caret into the step; the position where the
// deletion ended (the caret when there was nothing to delete, empty across isolating blocks).
bookmark delete_selection_into(transaction_call& c, action& step) {
  richtext_ctl& ed = c.ed();
  bookmark s = ed.anchor(), e = ed.caret();
  ed.end_composition(c.v());
  // The caret is returned even when it is not valid, so a caller that goes on to insert has to
  // test the result.
  if (!s.valid() || !e.valid() || !differs(s, e)) return e;
  // When the two ends lie in different blocks by block_at_position(), nothing is deleted; the
  // empty position tells the caller to stop.
  if (ed.block_at_position(c.v(), s) != ed.block_at_position(c.v(), e)) {
    MessageBeep(MB_ICONWARNING);
    return bookmark();
  }
  // The anchor may lie behind the caret, so the ends are put in document order for the deletion.
  if (is_after(s, e)) std::swap(s, e);
  // Cleared before the deletion, since either end may lie in a node that is about to go.
  ed.set_selection(c.v(), bookmark(), bookmark());
  return ed.delete_range_content(c.v(), step, s, e, true);
}

// The place for markup at P: beside an atomic element instead of in it, between the halves of a
// text instead of in it.
bookmark markup_place(view* v, richtext_ctl& ed, action& a, bookmark p) {
  if (element* e = as_element(p.node); e && e->is_atomic() && e->parent_ptr()) {
    // Only the exact start of an atomic element counts as before it; any other position in it
    // leads to the place behind it.
    bool before = p.index() == 0 && !p.after;
    p = bookmark(e->parent_ptr(), e->index + (before ? 0 : 1), false);
  }
  if (p.node && p.node->is_text()) {
    node* t = p.node;
    element* parent = t->parent_ptr();
    require(parent != nullptr, "n->parent");
    int k = p.index() + int(p.after);
    // For a text at child index 2 with 5 characters, offset 0 gives place 2 in the parent and
    // offset 5 gives place 3, both without a split. Offset 3 splits the text first and gives place
    // 3, between the halves.
    if (k <= 0) return bookmark(parent, t->index, false);
    if (k < child_limit(t)) do_split_node(v, a, t, k, false);
    return bookmark(parent, t->index + 1, false);
  }
  (void)ed;
  return p;
}

bool tx_remove_attribute(hom_asset_t* a, unsigned argc, const tool::value* argv, tool::value& result) {
  return call_transaction(a, argc, argv, result, [](transaction_call& c, action& step) {
    element* el = c.element_at(0);
    do_remove_attribute(c.v(), step, el, tool::ustring_to_utf8(c.text_at(1)()));
    return tool::value(true);
  });
}

bool tx_set_attribute(hom_asset_t* a, unsigned argc, const tool::value* argv, tool::value& result) {
  return call_transaction(a, argc, argv, result, [](transaction_call& c, action& step) {
    element* el = c.element_at(0);
    tool::ustring name = c.text_at(1);
    if (!name.length()) refuse("attribute name expected");
    // An undefined value argument sets an empty text; it does not remove the attribute.
    do_set_attribute(c.v(), step, el, tool::ustring_to_utf8(name()), c.text_at(2));
    return tool::value(true);
  });
}

bool tx_set_tag(hom_asset_t* a, unsigned argc, const tool::value* argv, tool::value& result) {
  return call_transaction(a, argc, argv, result, [](transaction_call& c, action& step) {
    element* el = c.element_at(0);
    tool::ustring name = c.text_at(1);
    if (!name.length()) refuse("tag name expected");
    if (el == c.root()) refuse("the editor's root keeps its tag");
    do_morph_element(c.v(), c.ed(), step, el, uint32_t(tag::symbol(tool::ustring_to_utf8(name()), true)));
    return tool::value(true);
  });
}

// An element loses all its children and receives one text node, or stays without children when the
// text is empty. A text node has its characters replaced in place. Any other node gives false,
// which is an answer and not an error.
bool tx_set_text(hom_asset_t* a, unsigned argc, const tool::value* argv, tool::value& result) {
  return call_transaction(a, argc, argv, result, [](transaction_call& c, action& step) {
    node* n = c.node_at(0);
    tool::ustring chars = c.text_at(1);
    c.ed().end_composition(c.v());
    if (element* el = as_element(n)) {
      if (el->children.length()) do_delete_nodes_range(c.v(), c.ed(), step, el, 0, el->children.length());
      if (chars.length()) do_insert_node(c.v(), c.ed(), step, el, 0, new text(chars()));
      return tool::value(true);
    }
    if (n->is_text()) {
      do_replace_text(c.v(), step, static_cast<text*>(n), chars());
      return tool::value(true);
    }
    return tool::value(false);
  });
}

bool tx_insert_html(hom_asset_t* a, unsigned argc, const tool::value* argv, tool::value& result) {
  return call_transaction(a, argc, argv, result, [](transaction_call& c, action& step) {
    richtext_ctl& ed = c.ed();
    bookmark p;
    // Without a node as first argument the markup replaces the selection. The markup itself is the
    // third argument either way.
    if (c.has_node_at(0)) {
      p = c.position_at(0, 1);
      ed.show_caret(c.v(), false);
    } else {
      p = delete_selection_into(c, step);
      // The selection could not be deleted or there is no caret, so nothing is inserted and the
      // list of new nodes is empty.
      if (!p.valid()) return tool::value::make_array(0);
    }
    p = markup_place(c.v(), ed, step, p);
    tool::string utf8 = tool::ustring_to_utf8(c.text_at(2)());
    tool::string base;
    if (element* doc = c.root()->get_document())
      if (auto* d = dynamic_cast<document*>(doc)) base = d->document_url();
    // The bytes only point into `utf8`, which therefore has to live until the call returns.
    tool::array<tool::handle<node>> made = insert_html_fragment(
        c.v(), ed, step, p, base(), tool::bytes(reinterpret_cast<const uint8_t*>(utf8.c_str()), utf8.length()));
    tool::value out = tool::value::make_array(0);
    for (const tool::handle<node>& n : made) out.push(n ? tool::value::make_resource(n) : tool::value::make_null());
    return out;
  });
}

bool tx_insert_text(hom_asset_t* a, unsigned argc, const tool::value* argv, tool::value& result) {
  return call_transaction(a, argc, argv, result, [](transaction_call& c, action& step) {
    bookmark p = c.position_at(0, 1);
    tool::ustring chars = c.text_at(2);
    c.ed().end_composition(c.v());
    // Moves `p` behind the new text, and that is the answer: "ab" inserted at offset 2 of a text
    // gives offset 4.
    do_insert_text(c.v(), c.ed(), step, p, chars());
    return position_value(p);
  });
}

bool tx_insert_node(hom_asset_t* a, unsigned argc, const tool::value* argv, tool::value& result) {
  return call_transaction(a, argc, argv, result, [](transaction_call& c, action& step) {
    element* parent = c.element_at(0);
    int index = c.int_at(1);
    node* n = c.free_node_at(2);
    // An index equal to the number of children is valid and appends the node.
    if (index < 0 || index > parent->children.length()) refuse("the index is outside the parent");
    do_insert_node(c.v(), c.ed(), step, parent, index, n);
    tool::value out = tool::value::make_array(0);
    out.push(tool::value::make_resource(parent));
    out.push(tool::value(index));
    return out;
  });
}

bool tx_delete_selection(hom_asset_t* a, unsigned argc, const tool::value* argv, tool::value& result) {
  return call_transaction(a, argc, argv, result,
                          [](transaction_call& c, action& step) { return position_value(delete_selection_into(c, step)); });
}

bool tx_delete_range(hom_asset_t* a, unsigned argc, const tool::value* argv, tool::value& result) {
  return call_transaction(a, argc, argv, result, [](transaction_call& c, action& step) {
    bookmark s = c.position_at(0, 1), e = c.position_at(2, 3);
    c.ed().show_caret(c.v(), false);
    // Equal ends delete nothing and come back as the answer; otherwise the script may give the
    // ends in either order.
    if (!differs(s, e)) return position_value(s);
    if (is_after(s, e)) std::swap(s, e);
    return position_value(c.ed().delete_range_content(c.v(), step, s, e, true));
  });
}

bool tx_delete_node(hom_asset_t* a, unsigned argc, const tool::value* argv, tool::value& result) {
  return call_transaction(a, argc, argv, result, [](transaction_call& c, action& step) {
    node* n = c.node_at(0);
    if (n == c.root()) refuse("the editor's root stays");
    // Keeps the node alive while the deletion takes it out of the tree.
    tool::handle<node> hold(n);
    c.ed().show_caret(c.v(), false);
    element* parent = n->parent_ptr();
    // The range covers exactly this child: for index 2 it runs from offset 2 to offset 3 of the
    // parent.
    c.ed().delete_range_content(c.v(), step, bookmark(parent, n->index, false), bookmark(parent, n->index, true), true);
    return tool::value(true);
  });
}

bool tx_collapse_selection(hom_asset_t* a, unsigned argc, const tool::value* argv, tool::value& result) {
  // The action is not used, as nothing is recorded; the answer is the caret as it stands after
  // show_caret().
  return call_transaction(a, argc, argv, result, [](transaction_call& c, action&) {
    c.ed().show_caret(c.v(), false);
    return position_value(c.ed().caret());
  });
}

bool tx_split(hom_asset_t* a, unsigned argc, const tool::value* argv, tool::value& result) {
  return call_transaction(a, argc, argv, result, [](transaction_call& c, action& step) {
    bookmark p = c.position_at(0, 1);
    element* ancestor = c.element_at(2);
    // The position has to lie below the ancestor, not on it. The error is returned, not thrown, so
    // run() treats the call as completed; the step is still empty at this point.
    if (p.node == ancestor || !lies_in(p.node, ancestor)) return tool::value::make_error("split failure");
    bool made = false;
    bookmark tracked;
    split_up_to_ancestor(c.v(), c.ed(), step, p, ancestor, 1, made, tracked, false);
    return position_value(p);
  });
}

bool tx_wrap(hom_asset_t* a, unsigned argc, const tool::value* argv, tool::value& result) {
  return call_transaction(a, argc, argv, result, [](transaction_call& c, action& step) {
    bookmark s = c.position_at(0, 1), e = c.position_at(2, 3);
    // Taken as a free node, so an element that already stands in the editor is refused as a
    // wrapper.
    element* wrapper = as_element(c.free_node_at(4));
    if (!wrapper) refuse("element expected");
    if (is_after(s, e)) std::swap(s, e);
    if (!wrap_range(c.v(), c.ed(), step, s, e, wrapper->tag, wrapper->attributes, wrapper))
      return tool::value::make_error("wrap failure");
    return range_value(s, e);
  });
}

bool tx_unwrap(hom_asset_t* a, unsigned argc, const tool::value* argv, tool::value& result) {
  return call_transaction(a, argc, argv, result, [](transaction_call& c, action& step) {
    element* el = c.element_at(0);
    if (el == c.root()) refuse("the editor's root stays");
    node_range r = do_unwrap_element(c.v(), step, el);
    return range_value(r.start, r.end);
  });
}

bool tx_exec_command(hom_asset_t* a, unsigned argc, const tool::value* argv, tool::value& result) {
  return call_transaction(a, argc, argv, result, [](transaction_call& c, action&) {
    auto* hv = dynamic_cast<host_view*>(c.v());
    tool::ustring name = c.text_at(0);
    if (!hv || !name.length()) return tool::value(false);
    element* el = c.ed().self();
    // The command does not receive the step. Its changes can reach it only through the editor's
    // open transaction, which run() has set to the step.
    return tool::value(exec_command(hv, el, el, name, c.value_at(1)));
  });
}

}  // namespace

// A node comes either directly as a resource, as position_value() makes it, or as a script object
// with the node as its native resource. Anything else gives null.
node* node_of_value(const tool::value& val) {
  if (val.is_resource()) return dynamic_cast<node*>(val.get_resource());
  if (tool::object_proxy* o = val.get_object()) return dynamic_cast<node*>(o->native_resource());
  return nullptr;
}

transact_ctx::transact_ctx(html::element* el, const tool::ustring& name) : target(el) {
  // Set before the early returns, so that from_asset() recognises the object even without an
  // editor; its methods then refuse to run.
  isa = &transaction_asset_class;
  if (!el) return;
  host = el->get_view();
  if (!host) return;
  richtext_ctl* plain = nullptr;
  for (ctl* c = el->behaviors.ptr(); c; c = c->next.ptr()) {
    auto* r = dynamic_cast<richtext_ctl*>(c);
    if (!r) continue;
    if (r->type_code() == CTL_RICHTEXT) {
      editor = r;
      break;
    }
    // The first plain-text editor is only remembered, since a rich-text one later in the chain
    // takes precedence.
    if (!plain && r->type_code() == CTL_PLAINTEXT) plain = r;
  }
  if (!editor) editor = plain;
  if (!editor) return;
  act = new range_action(*editor, name);
  // From here on, editor operations that honour an open transaction record into this action.
  editor->open_transaction = act;
}

transact_ctx::~transact_ctx() {
  // Closes the transaction only if it is still the open one, so the action of another transaction
  // is left in place.
  if (editor && act && editor->open_transaction == act) editor->open_transaction = nullptr;
  isa = nullptr;
}

transact_ctx* transact_ctx::from_asset(hom_asset_t* a) {
  return a && a->isa == &transaction_asset_class ? static_cast<transact_ctx*>(a) : nullptr;
}

void transact_ctx::finish(bool commit) {
  if (!editor || !act) return;
  // The handle keeps the action alive while `act` is cleared. Clearing it first makes a second
  // finish() do nothing and later method calls refuse.
  tool::handle<action> done = act;
  act = nullptr;
  // Closed before the push or the undo, so that neither runs with this action still open.
  if (editor->open_transaction == done) editor->open_transaction = nullptr;
  // A function that changed nothing leaves no step in the undo history.
  if (done->is_empty()) return;
  if (commit) {
    editor->push_undo_action(host, done);
    if (host) host->update_now(false);
  } else {
    done->undo(host, *editor);
  }
}

const hom_class_record* transact_ctx::script_class() {
  // The number in each entry is how many arguments its body reads, for example 5 for wrap: two
  // positions of two values each and the wrapper.
  static const hom_method_entry methods[] = {
      {nullptr, "removeAttribute", 2, tx_remove_attribute},
      {nullptr, "setAttribute", 3, tx_set_attribute},
      {nullptr, "setTag", 2, tx_set_tag},
      {nullptr, "setText", 2, tx_set_text},
      {nullptr, "insertHTML", 3, tx_insert_html},
      {nullptr, "insertText", 3, tx_insert_text},
      {nullptr, "insertNode", 3, tx_insert_node},
      {nullptr, "deleteSelection", 0, tx_delete_selection},
      {nullptr, "deleteRange", 4, tx_delete_range},
      {nullptr, "deleteNode", 1, tx_delete_node},
      {nullptr, "collapseSelection", 0, tx_collapse_selection},
      {nullptr, "split", 3, tx_split},
      {nullptr, "wrap", 5, tx_wrap},
      {nullptr, "unwrap", 1, tx_unwrap},
      {nullptr, "execCommand", 2, tx_exec_command},
  };
  static const hom_class_record record = [] {
    hom_class_record r;
    r.name = "Transaction";
    r.methods = methods;
    // Counted from the table, so a new entry needs no other change. The table and the record are
    // static because the record only points to the methods.
    r.method_count = int32_t(sizeof methods / sizeof methods[0]);
    return r;
  }();
  return &record;
}

tool::value run_update(richtext_ctl& editor, const tool::value& f, const tool::ustring& name) {
  tool::object_proxy* fn = f.get_object();
  html::element* el = editor.self();
  if (!fn || !fn->is_callable() || !el) return tool::value();
  // The script function may remove the element or its behavior; both handles keep them alive until
  // the transaction is finished.
  tool::handle<html::element> hold(el);
  tool::handle<richtext_ctl> keep(&editor);
  // An update started inside another finds the flag already set and leaves it for the outer one to
  // clear.
  bool was_updating = (el->flags2 & element_flags::EDITOR_UPDATING) != 0;
  el->flags2 |= element_flags::EDITOR_UPDATING;
  tool::handle<transact_ctx> t(new transact_ctx(el, name));
  tool::value arg = tool::value::make_asset(t);
  tool::value answer;
  bool called = fn->invoke(answer, tool::value(), 1, &arg);
  // Only a call that succeeded and returned true commits. A function that fails, or returns
  // nothing, has its changes undone.
  bool commit = called && answer.get_bool(false);
  // The pushed step's own "input" is the one the page sees.
  if (!was_updating) el->flags2 &= ~element_flags::EDITOR_UPDATING;
  t->finish(commit);
  return tool::value(commit);
}

// Called on something that is not an editor, it answers with an empty value and still reports
// success, so the script sees no error. Without a name the update gets an empty one.
bool editor_update_method(hom_asset_t* a, unsigned argc, const tool::value* argv, tool::value& result) {
  auto* ed = dynamic_cast<richtext_ctl*>(ctl::from_asset(a));
  if (!ed) {
    result = tool::value();
    return true;
  }
  tool::value f = argc > 0 ? argv[0] : tool::value();
  tool::ustring name = argc > 1 && !argv[1].is_undefined() ? tool::value_to_text(argv[1]) : tool::ustring();
  result = run_update(*ed, f, name);
  return true;
}

}  // namespace html::behavior
