// html::document: the root element of one loaded document. Besides its element tree it owns what
// belongs to the document as a whole: interning pools, the style store, its URLs, the image,
// image-map, cursor, entity and id tables its elements share, the popups it keeps outside its
// tree, its link to the view, its script context and the count of its outstanding requests.
#pragma once
#include <cstdint>
#include "base/dictionary.h"
#include "base/eval/conduit.h"
#include "base/hash_table.h"
#include "base/pool.h"
#include "base/url.h"
#include "base/value.h"
#include "base/weak.h"
#include "dom/block.h"
#include "dom/markup/builder.h"
#include "dom/ports/application.h"
#include "dom/ports/document_host.h"
#include "dom/ports/document_resources.h"
#include "graphics/cursor.h"

namespace html {

class request;

class document;

// Takes the data of finished image, style-sheet and cursor requests into their document; the
// document's image, style-sheet and cursor code installs it at start-up.
class document_data_handler {
 public:
  virtual void on_image_data(document* d, view* v, request* rq) = 0;
  virtual void on_style_data(document* d, view* v, request* rq) = 0;
  virtual void on_cursor_data(document* d, view* v, request* rq) = 0;

 protected:
  ~document_data_handler() = default;
};

void install_document_data_handler(document_data_handler* h);

// Load states.
constexpr int32_t DOC_NOT_LOADED = 255;
constexpr int32_t DOC_LOADED = 1;
constexpr int32_t DOC_UNLOADED = 0;

class document : public block_vertical, public markup::document_host {
 public:
  HALVIR_TYPE_TOKEN(document, block_vertical)

  document(tool::chars url_text, uint32_t tag_id);
  ~document() override;

  // ---- element forms --------------------------------------------------------------------------
  tool::chars class_name() const override { return tool::chars("document"); }
  bool is_document() const override { return true; }
  // Inside a frame: the frame's view; at the top: the view that shows it.
  view* get_view() const override;
  element* get_document() const override { return const_cast<document*>(this); }
  // In a frame: its index there is valid; at the top: a view shows it.
  bool is_attached() const override;
  // A copy of the whole document (see the copy constructor).
  tool::handle<element> clone(bool deep, bool with_attributes) const override;
  // A full reset also drops the renderings cached for drawing surfaces.
  void reset_style(view* v, bool full) override;
  // Unloads the document: see drop_script_object in document.cpp.
  void drop_script_object(view* v) override;
  void on_data_arrived(view* v, request* rq) override;
  // The tree, then the detached elements that still belong to this document.
  bool for_each_element(const element_visitor& fn) const override;
  tool::ustring language() const override;
  tool::ustring theme() const override;
  // The text of "head>title", else the element's own name.
  tool::ustring accessible_name() const override;
  element* find_by_id_below(tool::wchars id) const override;

  // ---- document operations --------------------------------------------------------------------
  virtual void set_view(view* v);
  // The text resolved against the base URL.
  virtual tool::string resolve_url(tool::chars relative) const;
  const tool::url& url() const { return doc_url; }
  // A local path (here, in the constructor and in set_base_url) is kept as an absolute "file://"
  // URL; a relative one is taken from the working folder when it is set.
  void set_url(tool::chars text);
  // The base URL when set, else the document URL.
  const tool::url& base_url() const;
  void set_base_url(tool::chars text);
  style_bag_port* style_bag() const { return style_store; }
  // No containing element and a live view.
  virtual bool is_view_root() const;
  // No containing element and made by the engine.
  virtual bool is_detached_synthetic() const;
  // The frame element holding this document, or null at the top.
  element* containing_element() const { return parent_ptr(); }
  document* containing_document() const;

  // ---- layout entry points (document_layout.cpp) ------------------------------------------------
  // Where the document's origin lies in its view: (0, 0) for a copy; a nested document adds its
  // place in the containing document to that document's position; a root document its own box.
  gool::point view_position(view* v) const;
  gool::pointf to_view_point(view* v, gool::pointf p) const;
  // The window that shows the document: a nested one's frame's, a root document's view's.
  iwindow* hosting_window(view* v);
  // A BODY child with more than 64 children.
  bool has_large_body() const;

  // Keeps a popup or tooltip made outside the tree.
  void adopt_detached(element* e);
  void drop_device_caches();
  // Debug mode of this document, of a document holding it in a frame, or of the view.
  bool inherited_flag() const;
  // next_style_unit (below) numbers the style sources taken from elements; the first is 65.
  // The view counts each request it starts for the document.
  void request_started(int data_type);
  // Requests outstanding: the script side reports "interactive" while true, else "complete".
  bool is_loading() const;

  // ---- lookups --------------------------------------------------------------------------------
  using element::find_by_id;
  // The element of this document that has the id now; the first in document order.
  element* find_by_id(tool::wchars id);
  bool media_var_value(tool::wchars name, tool::value& out) const;
  int32_t effective_media_revision() const;
  // False when the element already evaluates the expression: the caller answers undefined
  // instead of recursing.
  bool begin_evaluation(element* e, tool::eval::conduit* c);
  void end_evaluation(element* e, tool::eval::conduit* c);
  bool entity(tool::chars name, tool::ustring& out) const;
  // define_entity (below): the first definition of a name wins.
  element* body();
  element* head();

  // ---- the parser's view of the document --------------------------------------------------------
  tool::string document_url() override { return doc_url.compose(); }
  bool resolve_entity(tool::chars name, tool::ustring& out) override { return entity(name, out); }
  void define_entity(tool::chars name, tool::wchars text) override;
  uint32_t next_style_unit() override { return uint32_t(++style_unit_counter); }
  // STYLE and style-sheet LINK elements in the order the parser closed them; the document's
  // style store reads their sheets from here.
  void style_element(element* el) override {
    if (styles_enabled) style_elements.push(tool::weak_handle<element>(el));
  }
  tool::array<tool::weak_handle<element>> style_elements;

  // ---- fields ---------------------------------------------------------------------------------
  bool scripts_enabled = true;
  // While clear, "style" attributes, STYLE and LINK elements are ignored.
  bool styles_enabled = true;
  bool script_events = true;
  tool::pool<tool::string> narrow_pool;
  tool::pool<tool::ustring, tool::ustring_ignore_case> nocase_pool;
  tool::pool<tool::ustring> wide_pool;
  tool::handle_pool<tool::function_value> functions;
  tool::handle<style_bag_port> style_store;
  tool::url doc_url;
  tool::url doc_base_url;
  // Compiled style expressions of the document, each kept once (by identity) until the document
  // unloads: an evaluation in progress can name its conduit without it being freed under it.
  struct conduit_identity {
    static uint32_t hash(const tool::handle<tool::eval::conduit>& c) {
      return tool::hash_value(uint64_t(reinterpret_cast<uintptr_t>(c.ptr())));
    }
    static bool equal(const tool::handle<tool::eval::conduit>& a, const tool::handle<tool::eval::conduit>& b) {
      return a.ptr() == b.ptr();
    }
  };
  tool::handle_pool<tool::eval::conduit, conduit_identity> conduits{32};
  // The conduit is held while its evaluation runs.
  struct evaluation {
    element* el;
    tool::handle<tool::eval::conduit> code;
  };
  tool::array<evaluation> evaluations;
  // Walks forget the elements that moved to another document.
  mutable tool::array<tool::handle<element>> detached;
  tool::weak_handle<view> owner_view;
  media_vars_provider* media_vars = nullptr;
  int32_t media_revision = 0;
  bool is_copy = false;
  tool::dictionary<tool::string, tool::handle<image_rec>, 11> images;
  tool::hash_table<tool::ustring, tool::handle<image_map>> image_maps;
  // Null entries remember cursors that failed to load.
  tool::hash_table<tool::string, tool::handle<gool::cursor>> cursors;
  tool::hash_table<tool::string, tool::ustring> entities;
  tool::hash_table<tool::ustring, tool::weak_handle<element>> ids;
  tool::weak_handle<element> body_cache;
  tool::weak_handle<element> head_cache;
  int32_t pending_requests = UNDEFINED_VALUE;
  int32_t pending_style_requests = UNDEFINED_VALUE;
  // Style elements are numbered from the next value on.
  int32_t style_unit_counter = 64;
  int32_t load_state = DOC_NOT_LOADED;
  tool::handle<script_context> script;
  tool::handle<application_port> application;
  tool::handle<tool::resource> debug_peer;
  bool debug = false;

 protected:
  struct copy_of {};
  // The copy the clone makes: same URL, view link, media-variable provider, images, image maps
  // and entities (records shared), and a copy of the tree; fresh pools, style store and ids.
  document(const document& src, copy_of);
  virtual tool::handle<document> make_copy() const;
  void copy_tree_from(const document& src);

 private:
  view* live_view() const;
  element* cached_child(tool::weak_handle<element>& cache, uint32_t tag_id);
};

// The document of a node when it is an html::document, else null.
document* as_document(element* e);

}  // namespace html
