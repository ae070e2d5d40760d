// A view with a fake native window, on the manual clock, over a small document built from markup.
#pragma once

#include <gtest/gtest.h>

#include <map>

#include "support/fake_iwindow.h"
#include "sys/kernel/clock.h"
#include "view/host_view.h"

namespace view_test {

class ViewTest : public ::testing::Test {
 protected:
  ViewTest() : scoped(clock) {}
  void SetUp() override;
  void TearDown() override;
  // Puts a view of a derived class in place of the plain one (before a document is loaded).
  void replace_view(html::host_view* v);
  // Loads markup as the view's document.
  html::element* load(const char* html);
  // Loads markup (inline styles only) as the document, styled and laid out in a viewport as the
  // layout fixtures do.
  html::element* load_laid_out(const char* html, int32_t width, int32_t height);
  // Restyles (a focus change, a stopped animation) give the elements of the document the styles
  // the fixture gave them (the fake cascade computes none), until the test ends; again after each
  // load.
  void keep_fixture_styles();
  // The first element with the id.
  html::element* by_id(const char* id);
  // Runs the view's posted work as the window's idle timer would.
  void pump() { view->call_in_view_scope(); }
  // Runs the animation ticks on the clock until nothing animates (glides end where they head).
  void settle_animations() {
    for (int i = 0; i < 1000 && view->has_animations(); ++i) {
      clock.advance(16);
      view->on_animation_timer();
    }
  }

  sys::manual_clock clock;
  sys::scoped_clock scoped;
  test::fake_iwindow window;
  tool::handle<html::host_view> view;
  tool::handle<html::element> doc;
  std::map<html::element*, tool::handle<html::style_port>> kept_styles;
};

}  // namespace view_test
