// The script "Transaction": what a script's update of an editor's content goes through. Made by
// the editor's update call, it opens the editor's transaction so that everything the script does
// through it — attribute and tag changes, text and markup insertion, deletion, splitting,
// wrapping, and editing commands — is recorded in one action. When the script's callback answers
// true the editor pushes that action as one undo step; otherwise it is undone at once.
//
// Each method records into a step of its own first: a method that fails undoes its step alone and
// reports the failure to the script as an error with the broken condition's text, so nothing of
// it stays and no C++ exception reaches the script engine. After the callback returned the object
// has no action any more and every method fails.
#pragma once
#include "base/asset.h"
#include "base/resource.h"
#include "base/string.h"
#include "base/value.h"
#include "dom/element.h"
#include "dom/ports/view.h"
#include "editing/undo_action.h"

namespace html::behavior {

class richtext_ctl;

class transact_ctx : public tool::resource, public hom_asset_t {
 public:
  // Finds the editor of the element (the rich-text editor first, then the plain-text editor) and,
  // when there is one shown in a view, opens its transaction under the name.
  transact_ctx(element* el, const tool::ustring& name);
  ~transact_ctx() override;

  static const hom_class_record* script_class();
  // The transaction behind an asset face made by this class; null for any other asset.
  static transact_ctx* from_asset(hom_asset_t* a);

  // Ends the transaction: a true answer pushes its action as one undo step (an action without
  // changes pushes nothing), any other undoes it. The editor's transaction is closed either way.
  void finish(bool commit);

  tool::handle<html::view> host;
  tool::handle<html::element> target;
  tool::handle<richtext_ctl> editor;
  tool::handle<action> act;
};

// The editor's update call: runs the script function with a new Transaction named NAME and
// answers the function's answer as a boolean; undefined (nothing done) when F is not a function.
// "input" events of the editor are dropped while the function runs.
tool::value run_update(richtext_ctl& editor, const tool::value& f, const tool::ustring& name);

// The method "update" of the editors' script classes: (function, name) as run_update.
bool editor_update_method(hom_asset_t* a, unsigned argc, const tool::value* argv, tool::value& result);

// A node given by a script: a value holding the native node, or a script object wrapping one;
// null for anything else.
node* node_of_value(const tool::value& val);

}  // namespace html::behavior
