#include "controls/form.h"
#include "base/mime.h"
#include "base/mm_file.h"
#include "base/url.h"
#include "base/utf.h"
#include "base/value_text.h"
#include "controls/control_support.h"
#include "controls/frame.h"
#include "dom/attribute_names.h"
#include "dom/document.h"
#include "dom/tag_table.h"
#include "net/inet_client.h"
#include "view/event.h"
#include "view/host_view.h"

namespace html {
namespace behavior {

namespace {

form_ctl* form_of(hom_asset_t* a) { return static_cast<form_ctl*>(ctl::from_asset(a)); }

bool call_form_reset(hom_asset_t* a, unsigned, const tool::value*, tool::value& result) {
  form_ctl* c = form_of(a);
  result = tool::value(c && c->element_ && c->reset(c->element_->get_view(), c->element_));
  return true;
}
bool call_form_submit(hom_asset_t* a, unsigned, const tool::value*, tool::value& result) {
  form_ctl* c = form_of(a);
  view* v = c && c->element_ ? c->element_->get_view() : nullptr;
  result = tool::value(v && c->submit(v, c->element_, c->element_));
  return true;
}

bool has_name(const element* el) { return el->attributes.exist(ATTR_NAME); }

// A named element with named elements inside: a group whose values nest under its name.
bool holds_named(element* el) { return first_element_below(el, has_name) != nullptr; }

// Whether a named element other than root lies between the element and root.
bool inside_named_group(element* el, element* root) {
  for (element* p = el->parent_element(); p && p != root; p = p->parent_element())
    if (has_name(p)) return true;
  return false;
}

// The first element with the role under the form.
element* with_role(element* form, const char16_t* role) {
  tool::wchars r(role, std::char_traits<char16_t>::length(role));
  return first_element_below(form, [r](element* e) { return attribute_is(e, ATTR_ROLE, r); });
}

// The frame named by the target, anywhere under the view's document (frames inside frames too).
element* frame_named(view* v, tool::wchars name) {
  host_view* hv = live_view(v);
  element* root = hv ? hv->document() : nullptr;
  if (!root) return nullptr;
  for (element* e = root->next_in_subtree(root); e; e = e->next_in_subtree(root))
    if (e->tag == TAG_FRAME && (attribute_is(e, ATTR_NAME, name) || attribute_is(e, ATTR_ID, name))) return e;
  return nullptr;
}

// Adds the file the path names as a part; a file that cannot be read is left out.
void add_file_part(multipart_writer& form, const tool::ustring& field, const tool::ustring& path) {
  tool::mm_file file;
  if (!file.open(path())) return;
  tool::wchars p = path();
  size_t cut = p.length;
  while (cut > 0 && p[cut - 1] != u'/' && p[cut - 1] != u'\\') --cut;
  tool::string type = tool::mime_type_of(p.sub(cut));
  form.add_file(field(), file.content(), p.sub(cut), type());
  file.close();
}

}  // namespace

const hom_class_record* form_ctl::script_class() {
  static const hom_method_entry methods[] = {
      {nullptr, "reset", 0, call_form_reset},
      {nullptr, "submit", 0, call_form_submit},
  };
  static const hom_class_record record = make_class_record("form", methods);
  return &record;
}

bool form_ctl::attach(view* v, element* el) {
  element_ = el;
  initial_values = collect_values(v, el, nullptr);
  return true;
}

tool::value form_ctl::value_of(view* v, element* named, element* submitter) {
  host_view* hv = live_view(v);
  int type = hv ? named->control_type_in(hv) : named->control_type();
  tool::value out;
  switch (type) {
    case CTL_BUTTON:
      return named == submitter ? tool::value(true) : tool::value();
    case CTL_FILE_INPUT:
      has_files = true;
      [[fallthrough]];
    case CTL_CHECKBOX:
    case CTL_RADIO:
      for (tool::handle<ctl> c = named->behaviors; c; c = c->next)
        if (c->get_value(v, named, out)) return out;
      return out;
    default:
      if (hv && hv->get_element_value(named, out)) return out;
      return collect_values(v, named, submitter);
  }
}

tool::value form_ctl::collect_values(view* v, element* root, element* submitter) {
  tool::value map = tool::value::make_map();
  if (!root) return map;
  for (element* e = root->next_in_subtree(root); e;) {
    if (e->is_document() || !has_name(e)) {
      e = e->is_document() ? e->next_after_subtree(root) : e->next_in_subtree(root);
      continue;
    }
    tool::handle<element> hold(e);
    tool::value val = value_of(v, e, submitter);
    if (!val.is_undefined()) map.set_prop(tool::value(e->attributes.find(ATTR_NAME)), val);
    // A group's named elements belong to its nested map.
    e = holds_named(e) ? e->next_after_subtree(root) : e->next_in_subtree(root);
  }
  return map;
}

void form_ctl::set_values(view* v, element* root, const tool::value& map) {
  has_files = false;
  host_view* hv = live_view(v);
  if (!root || !(map.is_map() || map.is_object())) return;
  tool::handle<element> hold(root);
  map.each([&](const tool::value& key, const tool::value& val) {
    tool::ustring name = tool::value_to_text(key);
    element* el = first_element_below(root, [&name](element* e) { return attribute_is(e, ATTR_NAME, name()); });
    if (!el) return true;
    tool::handle<element> keep(el);
    int type = hv ? el->control_type_in(hv) : el->control_type();
    if (holds_named(el)) {
      if (!(hv && hv->set_element_value(el, val)) && (val.is_map() || val.is_object())) set_values(v, el, val);
      return true;
    }
    if (inside_named_group(el, root)) return true;
    switch (type) {
      case CTL_BUTTON:
        break;
      case CTL_RADIO: {
        tool::ustring text = val.is_undefined() ? tool::ustring() : tool::value_to_text(val);
        tool::array<tool::handle<element>> radios;
        for (element* e = root->next_in_subtree(root); e; e = e->next_in_subtree(root))
          if (attribute_is(e, ATTR_NAME, name())) radios.push(tool::handle<element>(e));
        for (int i = radios.length(); i-- > 0;) {
          if (attribute_is(radios[i], ATTR_VALUE, text()))
            set_states(v, radios[i], state_bits::CHECKED);
          else
            clear_states(v, radios[i], state_bits::CHECKED);
        }
        break;
      }
      case CTL_CHECKBOX:
        for (tool::handle<ctl> c = el->behaviors; c; c = c->next)
          if (c->set_value(v, el, val)) break;
        break;
      default:
        if (hv) hv->set_element_value(el, val);
        break;
    }
    return true;
  });
}

bool form_ctl::submit(view* v, element* form, element* initiator) {
  host_view* hv = live_view(v);
  if (!hv || !form) return false;
  tool::handle<event_behavior> e(new event_behavior(initiator, form, FORM_SUBMIT, 0));
  e->set_data(collect_values(v, form, initiator));
  hv->send_event(e);
  return true;
}

bool form_ctl::reset(view* v, element* source) {
  host_view* hv = live_view(v);
  if (!hv || !element_) return false;
  tool::handle<event_behavior> e(new event_behavior(source, element_, FORM_RESET, 0));
  e->set_data(initial_values);
  hv->send_event(e);
  return true;
}

tool::handle<request> form_ctl::make_request(view* v, element* form, const tool::value& values,
                                             tool::handle<element>& owner) {
  document* doc = form ? as_document(form->get_document()) : nullptr;
  if (!doc) return nullptr;
  tool::string action = tool::ustring_to_utf8(form->attributes.find(tool::intern_symbol("action"))());
  tool::string url = action.length() ? doc->resolve_url(action()) : doc->url().compose();
  tool::url u;
  u.parse_url(url());
  if (u.hostname.is_empty() || !tool::chars(u.protocol).starts_with(tool::chars("http"))) return nullptr;

  element* start = doc->containing_element();
  tool::ustring target = form->attributes.find(ATTR_TARGET);
  owner = start;
  if (target == tool::ustring(u"_parent"))
    owner = start ? start->get_document() : nullptr;
  else if (target == tool::ustring(u"_top"))
    owner = nullptr;
  else if (target.length())
    if (element* f = frame_named(v, target())) owner = f;

  bool post = attribute_is(form, tool::intern_symbol("method"), u"post");
  bool multipart = attribute_is(form, tool::intern_symbol("enctype"), u"multipart/form-data");
  tool::handle<request> rq(new request(url, DATA_HTML));
  if (has_files || multipart) {
    multipart_writer body(rq);
    values.each([&body](const tool::value& key, const tool::value& val) {
      if (val.is_undefined()) return true;
      tool::ustring name = tool::value_to_text(key);
      if (val.is_string() && val.units() == FILE_PATH_STRING_UNIT)
        add_file_part(body, name, val.get_string());
      else
        body.add_field(name(), tool::value_to_text(val)());
      return true;
    });
    body.end();
  } else {
    values.each([&rq](const tool::value& key, const tool::value& val) {
      if (!val.is_undefined()) rq->parameters.push({tool::value_to_text(key), tool::value_to_text(val)});
      return true;
    });
  }
  rq->verb = post || has_files || multipart ? VERB_POST : VERB_GET;
  rq->for_element = owner;
  return rq;
}

bool form_ctl::send_request(view* v, element* form, const tool::value& values) {
  tool::handle<element> owner;
  tool::handle<request> rq = make_request(v, form, values, owner);
  return rq && issue_request(v, rq);
}

bool form_ctl::on_event(view* v, element* el, event_behavior* e) {
  if (e->is_sinking()) return false;
  switch (e->type()) {
    case 0: {
      tool::handle<element> clicked = e->target;
      if (!clicked) return false;
      tool::ustring type = clicked->attributes.find(ATTR_TYPE);
      if (type == tool::ustring(u"submit")) return submit(v, el, clicked);
      if (type == tool::ustring(u"reset")) {
        reset(v, clicked);
        return true;
      }
      return false;
    }
    case 2:
    case 4:
    case 5:
    case 6:
    case 13:
      if (e->target.ptr() != el) post_behavior_event(v, e->target, el, 13, 0);
      return false;
    case FORM_SUBMIT:
      send_request(v, el, e->data);
      return true;
    case FORM_RESET:
      set_values(v, el, e->data.is_undefined() ? initial_values : e->data);
      post_behavior_event(v, e->target, el, 13, 0);
      return true;
    default:
      return false;
  }
}

bool form_ctl::on_key(view* v, element* el, event_key* e) {
  if (e->code != KEY_DOWN_EVENT) return false;
  element* button = nullptr;
  if (e->key == KEY_ESCAPE)
    button = with_role(el, u"cancel-button");
  else if (e->key == KEY_ENTER || e->key == KEY_NUMPAD_ENTER)
    button = with_role(el, u"default-button");
  if (!button) return false;
  tool::handle<element> hold(button);
  call_record click(0);
  return button->dispatch_to_behaviors(v, click);
}

bool form_ctl::on_script_call(view* v, element* el, const tool::string& name, unsigned argc, const tool::value*,
                              tool::value&) {
  if (argc != 0) return false;
  if (tool::chars(name) == tool::chars("submit")) {
    submit(v, el, el);
    return true;
  }
  if (tool::chars(name) == tool::chars("reset")) {
    reset(v, el);
    return true;
  }
  return false;
}

bool form_ctl::get_value(view* v, element* el, tool::value& out) {
  out = collect_values(v, el, nullptr);
  return true;
}

bool form_ctl::set_value(view* v, element* el, const tool::value& val) {
  if (val.is_undefined() || val.is_null()) {
    set_values(v, el, initial_values);
    return true;
  }
  if (!val.is_map() && !val.is_object()) return false;
  initial_values = val;
  set_values(v, el, val);
  return true;
}

}  // namespace behavior
}  // namespace html
