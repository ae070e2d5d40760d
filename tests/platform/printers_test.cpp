// The printer list (the default printer first), the choice of a printer by name, by the print
// setup dialog and by default, and what the chosen target says about its page.
#include <gtest/gtest.h>

#include "platform/windows/printers.h"
#include "platform_fixture.h"
#include "sys/kernel/module.h"
#include "sys/print/winspool.h"
#include "sys/shell/dialogs.h"

namespace {

sys::virtual_printer named_printer(const char16_t* name) {
  sys::virtual_printer p;
  p.name = name;
  return p;
}

std::u16string names_of(const mswin::printer_list* list) {
  std::u16string out;
  for (int i = 0; list && i < list->items.length(); ++i) {
    const mswin::printer_info& p = list->items[i];
    out += std::u16string(p.name().start, p.name().length) + (p.is_default == 1 ? u"*" : u"") + u" ";
  }
  return out;
}

class Printers : public test::PlatformTest {
 protected:
  void TearDown() override {
    sys::restore_printers();
    sys::restore_modules();
    sys::install_file_dialog_provider(nullptr);
    test::PlatformTest::TearDown();
  }
};

TEST_F(Printers, TheDefaultPrinterLeadsTheList) {
  struct row {
    std::vector<const char16_t*> printers;
    const char16_t* default_name;
    const char16_t* expected;
  } rows[] = {
      {{u"One", u"Two", u"Three"}, u"Two", u"Two* One Three "},
      {{u"One", u"Two", u"Three"}, u"Three", u"Three* One Two "},
      {{u"One", u"Two", u"Three"}, u"", u"One Two Three "},       // no default: spooler order
      {{u"One", u"Two", u"Three"}, u"two", u"One Two Three "},    // names compare with their case
      {{}, u"", u""},                                              // none: no list at all
  };
  for (const row& r : rows) {
    std::vector<sys::virtual_printer> list;
    for (const char16_t* n : r.printers) list.push_back(named_printer(n));
    sys::set_printers(list, r.default_name);
    tool::handle<mswin::printer_list> got = app->get_printers();
    EXPECT_EQ(names_of(got.ptr()), r.expected);
    EXPECT_EQ(bool(got), !r.printers.empty());
  }
  sys::virtual_printer shared = named_printer(u"Shared");
  shared.share_name = u"hall";
  shared.location = u"hall";
  sys::set_printers({shared}, u"Shared");
  tool::handle<mswin::printer_list> got = app->get_printers();
  ASSERT_TRUE(got);
  EXPECT_TRUE(got->items[0].share_name() == tool::wchars(u"hall", 4));
  EXPECT_TRUE(got->items[0].device_name() == tool::wchars(u"Shared", 6));
  EXPECT_EQ(got->items[0].devmode.length(), int(sizeof(DEVMODEW)));
  // Without the spooler there is no list.
  sys::remove_module(u"winspool.drv");
  EXPECT_FALSE(app->get_printers());
}

TEST_F(Printers, ChoosingAPrinterDescribesItsPage) {
  sys::virtual_printer raster = named_printer(u"Raster");
  raster.kind = sys::virtual_printer::RASTER;
  raster.dpi_x = raster.dpi_y = 100;
  raster.paper_width = 2540;
  raster.paper_length = 1270;
  raster.margin_left = 30;
  raster.margin_top = 20;
  sys::set_printers({named_printer(u"PDF"), raster}, u"PDF");
  int asked = 0;
  sys::install_file_dialog_provider([&](const sys::file_dialog_request&) -> std::vector<std::u16string> {
    ++asked;
    return {u"Raster"};
  });
  // No window and no name: the default printer, without a dialog.
  tool::handle<gool::print_target> t = app->print_dialog(nullptr, tool::wchars());
  ASSERT_TRUE(t);
  EXPECT_EQ(asked, 0);
  EXPECT_TRUE(t->printer_name() == tool::wchars(u"PDF", 3));
  EXPECT_EQ(t->resolution_x, 600);
  EXPECT_EQ(t->physical_width, 4961);
  EXPECT_EQ(t->paper_width, 2100);
  EXPECT_EQ(t->page_right, 4961);
  // A name: that printer, its whole sheet seen from the printable area.
  t = app->print_dialog(nullptr, tool::wchars(u"Raster", 6));
  ASSERT_TRUE(t);
  EXPECT_EQ(asked, 0);
  EXPECT_EQ(t->resolution_y, 100);
  EXPECT_EQ(t->physical_width, 1000);
  EXPECT_EQ(t->physical_height, 500);
  EXPECT_EQ(t->page_left, -30);
  EXPECT_EQ(t->page_top, -20);
  EXPECT_EQ(t->page_right, 970);
  EXPECT_EQ(t->page_bottom, 480);
  // A name that differs only in case is another printer.
  EXPECT_FALSE(app->print_dialog(nullptr, tool::wchars(u"raster", 6)));
  // A window and no name: the dialog chooses.
  tool::handle<mswin::window> owner = mswin::window::from_hwnd(make_child());
  ASSERT_TRUE(owner);
  t = app->print_dialog(owner.ptr(), tool::wchars());
  EXPECT_EQ(asked, 1);
  ASSERT_TRUE(t);
  EXPECT_TRUE(t->printer_name() == tool::wchars(u"Raster", 6));
  // A cancelled dialog chooses nothing.
  sys::install_file_dialog_provider([](const sys::file_dialog_request&) { return std::vector<std::u16string>(); });
  EXPECT_FALSE(app->print_dialog(owner.ptr(), tool::wchars()));
  // No default printer.
  sys::set_printers({raster}, u"");
  EXPECT_FALSE(app->print_dialog(nullptr, tool::wchars()));
}

}  // namespace
