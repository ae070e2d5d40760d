// Option lists shown as trees: "tree" (a node's caption, its first element child, is its
// selectable item), "tree-view" (every visible OPTION is an item, nodes included) and
// "tree-checkmarks" (three-state check marks that follow between a node and its options). A node
// is an OPTION in the "node" state holding further options; the style sheets show its options by
// its "expanded" and "collapsed" states, which these controls change and report as events 145
// and 144.
#pragma once
#include "controls/select_list.h"

namespace html {
namespace behavior {

class tree_ctl : public select_ctl {
 public:
  tool::chars behavior_name() const override { return tool::chars("tree"); }
  bool is_option(view* v, element* el) override;
  bool on_key(view* v, element* el, event_key* e) override;
  bool on_mouse(view* v, element* el, event_mouse* e) override;
  bool on_option_mouse(view* v, element* el, event_mouse* e, element* option) override;
  bool expand(view* v, element* el, element* item, bool move_on);
  bool collapse(view* v, element* el, element* item, bool move_on);
  bool toggle(view* v, element* el, element* caption, bool move_on);
};

class tree_view_ctl : public select_ctl {
 public:
  tool::chars behavior_name() const override { return tool::chars("tree-view"); }
  bool is_option(view* v, element* el) override;
  bool on_key(view* v, element* el, event_key* e) override;
  bool on_mouse(view* v, element* el, event_mouse* e) override;
  bool on_option_mouse(view* v, element* el, event_mouse* e, element* option) override;
  bool expand(view* v, element* el, element* option, bool move_on);
  bool collapse(view* v, element* el, element* option, bool move_on);
};

class tree_checkmarks_ctl : public tree_view_ctl {
 public:
  tool::chars behavior_name() const override { return tool::chars("tree-checkmarks"); }
  int type_code() const override { return CTL_SELECT_MULTIPLE; }
  bool attach(view* v, element* el) override;
  bool get_value(view*, element* el, tool::value& out) override { return get_checked_values(el, out); }
  bool set_value(view* v, element* el, const tool::value& val) override;
  bool set_current(view* v, element* el, element* option, uint32_t, bool) override {
    return set_current_single(v, el, option, false);
  }
  void notify_change(view* v, element* el, element* option, int32_t reason) override;
  bool send_option_change(view* v, element* el, element* option, int32_t reason) override;
  bool on_key(view* v, element* el, event_key* e) override;
  bool on_event(view* v, element* el, event_behavior* e) override;
  bool on_option_mouse(view* v, element* el, event_mouse* e, element* option) override;

  // 1 unchecked, 2 checked, 3 incomplete.
  static int check_state(const element* option);
  void set_check_state(view* v, element* option, int s);
  // Sets every option below the node to the state its own options give; answers the node's.
  int update_check_states(view* v, element* node);
  void toggle_check(view* v, element* el, element* target);
};

}  // namespace behavior
}  // namespace html
