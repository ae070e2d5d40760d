// html::print_view: a view without a window in which a document is laid out and drawn for printing
// and print preview. It belongs to a host view (its owner, the view of the window that previews or
// prints): repaints ask the host to repaint its whole window, and the work posted to the print view
// runs through the host's queue. While one page's band is drawn, painting leaves out the elements
// that are not on that page and the lines of text that are not wholly inside the band.
#pragma once
#include <cstdint>

#include "base/weak.h"
#include "graphics/graphics.h"
#include "view/host_view.h"

namespace html {

class print_view : public host_view {
 public:
  HALVIR_TYPE_TOKEN(print_view, host_view)

  // A print view owned by the host view (none: a print view on its own).
  explicit print_view(host_view* host);

  // The surface a page is drawn on now (set by whoever draws the page); null otherwise.
  tool::handle<gool::graphics> surface;
  // The element whose size is the print view's client size.
  tool::weak_handle<element> page_element;
  // Set while one page's band is drawn.
  bool band_mode = false;
  // The page being drawn, from 1.
  int32_t current_page = 1;
  // The vertical range of the document (surface coordinates while the band is drawn) that the
  // current page shows.
  int32_t band_top = 0, band_bottom = 0;

  // Marks the view as drawing the band [top, bottom] of the page for a scope.
  class band_scope {
   public:
    band_scope(print_view* v, int32_t top, int32_t bottom);
    ~band_scope();
    band_scope(const band_scope&) = delete;
    band_scope& operator=(const band_scope&) = delete;

   private:
    print_view* view_;
    bool saved_mode_;
    int32_t saved_top_, saved_bottom_;
  };

  host_view* host() const;
  // The page element's size; 0 by 0 without one.
  gool::size client_size();

  bool is_print_view() override { return true; }
  bool is_printing() override { return true; }
  // Also leaves out an element placed on pages (its first and last page) that the current page is
  // not one of.
  bool skip_element(gool::graphics* surface, element* el) override;
  // In band mode: a line of another page, or one not wholly inside the band, is not drawn.
  bool draws_text_line(int32_t page, float top, float bottom) override;
  // Repaints are the host's: its whole window.
  void refresh(element* el) override;
  void refresh_area(element* el, const gool::rect& area) override;
  // Posted work runs through the host's queue, in this view's scope.
  void wake_pump() override;

 private:
  tool::weak_handle<view> host_;
};

}  // namespace html
