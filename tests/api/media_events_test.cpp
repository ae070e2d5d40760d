// Host entries on a window's document: media variables and the media queries that read them,
// posted events, forwarded key and mouse input, and rendering now or onto the host's render target.
#include <gtest/gtest.h>

#include <string>
#include <vector>
#include "api/halvir.h"
#include "host_document.h"
#include "base/symbol_table.h"
#include "base/utf.h"
#include "base/value_text.h"
#include "dom/tag_table.h"
#include "dom/css_property.h"
#include "dom/ports/control.h"
#include "style/cascade/style_values.h"
#include "style/sheets/element_cascade.h"
#include "sys/d2d/d2d1.h"
#include "sys/d3d11/d3d11.h"
#include "sys/user/headless.h"
#include "sys/user/window.h"
#include "view/event.h"
#include "view/host_view.h"
#include "host_document.h"

namespace {

const halvir_host_api* media_api() { return HalvirAPI(); }

// Records what reaches the view's own handler chain.
class media_recorder : public html::ctl {
 public:
  bool on_event(html::view*, html::element*, html::event_behavior* e) override {
    if ((e->code & html::SINKING) || e->type() < html::CUSTOM) return false;
    log.push_back("event " + std::to_string(e->type()) + "/" + std::to_string(e->reason()) + " " +
                  id_of(e->target) + " from " + id_of(e->source()));
    return false;
  }
  bool on_key(html::view*, html::element*, html::event_key* e) override {
    if (e->code & html::SINKING) return false;
    log.push_back("key " + std::to_string(e->type()) + " " + std::to_string(e->key) + " " + id_of(e->target) +
                  " " + std::to_string(e->key_state));
    return e->key == 13;  // Enter is taken
  }
  bool on_mouse(html::view*, html::element*, html::event_mouse* e) override {
    if (e->code & html::SINKING) return false;
    log.push_back("mouse " + std::to_string(e->type()) + " " + id_of(e->target) + " at " +
                  std::to_string(e->pos_view.x) + "," + std::to_string(e->pos_view.y) + " buttons " +
                  std::to_string(e->button_state));
    return false;
  }
  static std::string id_of(html::element* el) {
    tool::ustring id;
    if (!el || !el->attributes.get(tool::intern_symbol("id"), id)) return "-";
    return std::string(tool::ustring_to_utf8(id()).c_str());
  }
  std::vector<std::string> log;
};

using test_api::HostDocument;

TEST_F(HostDocument, WindowsStartWithTheEngineAndMediaTypeVariables) {
  struct row {
    const char16_t* name;
    const char* value;
  } rows[] = {{u"engine", "halvir"},  {u"halvir", "4"},           {u"screen", "true"},
              {u"print", "absent"},   {u"desktop", "true"},       {u"device", "desktop"},
              {u"on-glass", "false"}, {u"os-vendor", "Microsoft"}};
  for (const row& r : rows)
    EXPECT_EQ(media_var(r.name), r.value) << std::string(tool::ustring_to_utf8(r.name).c_str());

  // The graphics-layer option reaches the variables of windows made afterwards.
  ASSERT_EQ(media_api()->set_option(nullptr, HALVIR_OPTION_GRAPHICS_LAYER, 2), 1);
  HWINDOW later = media_api()->create_window(HALVIR_WINDOW_TITLEBAR, nullptr, nullptr, nullptr, nullptr);
  tool::handle<html::host_view> lv =
      html::host_view::from_window_handle(uint64_t(reinterpret_cast<uintptr_t>(later)));
  ASSERT_TRUE(lv);
  tool::value layer;
  ASSERT_TRUE(lv->media_vars().find(tool::ustring(u"graphics-layer"), layer));
  EXPECT_EQ(layer.get_int(), 2);
  ASSERT_EQ(media_api()->set_option(nullptr, HALVIR_OPTION_GRAPHICS_LAYER, 3), 1);
  lv = nullptr;
  DestroyWindow(later);
}

// Rules inside media blocks follow the window's variables: set through the host table, the queries
// are evaluated anew and the document restyled.
TEST_F(HostDocument, MediaVariablesDecideWhichBlocksApply) {
  load(
      "<html><head><style>"
      "#a { width: 1px }"
      "@media all { #b { width: 2px } }"
      "@media unknown-name { #b { width: 3px } }"
      "@media compact { #a { width: 10px } @media wide == 2 { #a { width: 20px } } }"
      "@media theme == \"dark\" { #c { width: 30px } }"
      "</style></head><body><div id=a/><div id=b/><div id=c/></body></html>");
  struct row {
    const char* json;  // null: the state as loaded
    const char* a;
    const char* c;
  } rows[] = {
      {nullptr, "1px", ""},
      {"{\"compact\": true}", "10px", ""},
      {"{\"wide\": 2}", "20px", ""},
      {"{\"compact\": false}", "1px", ""},  // the nested block goes with its enclosing one
      {"{\"theme\": \"dark\"}", "1px", "30px"},
      {"{\"theme\": \"light\"}", "1px", ""},
  };
  for (const row& r : rows) {
    if (r.json) ASSERT_EQ(media_api()->set_media_vars(w, r.json), 1) << r.json;
    EXPECT_EQ(width_of(u"a"), r.a) << (r.json ? r.json : "loaded");
    EXPECT_EQ(width_of(u"b"), "2px");
    EXPECT_EQ(width_of(u"c"), r.c) << (r.json ? r.json : "loaded");
  }
  EXPECT_EQ(media_var(u"theme"), "light");

  // The type list replaces every variable.
  ASSERT_EQ(media_api()->set_media_type(w, " compact , handheld,"), 1);
  EXPECT_EQ(media_var(u"compact"), "true");
  EXPECT_EQ(media_var(u"handheld"), "true");
  EXPECT_EQ(media_var(u"screen"), "absent");
  EXPECT_EQ(width_of(u"a"), "10px");
}

// The client size is a pair of variables; a new size re-evaluates the queries that read it.
TEST_F(HostDocument, ClientSizeQueriesFollowTheWindow) {
  load(
      "<html><head><style>#a { width: 1px } @media width < 300px { #a { width: 5px } }</style></head>"
      "<body><div id=a/></body></html>");
  struct row {
    int width;
    const char* a;
  } rows[] = {{500, "1px"}, {200, "5px"}, {299, "5px"}, {300, "1px"}};
  for (const row& r : rows) {
    v->window()->on_size(r.width, 100);
    EXPECT_EQ(width_of(u"a"), r.a) << r.width;
  }
}

TEST_F(HostDocument, MediaVariableTextThatIsNotAnObjectIsRefused) {
  const char* bad[] = {nullptr, "", "[1,2]", "\"text\"", "{\"open\": ", "{a:", "12"};
  for (const char* text : bad) {
    EXPECT_EQ(media_api()->set_media_vars(w, text), 0) << (text ? text : "null");
    EXPECT_EQ(media_api()->set_media_vars(nullptr, text), 0) << (text ? text : "null");
  }
  EXPECT_EQ(media_api()->set_media_type(nullptr, "screen"), 0);
  EXPECT_EQ(media_api()->set_media_type(w, nullptr), 0);
}

// Process-wide variables reach windows made afterwards; the language changes only when both
// "lang" and "country" come together.
TEST(HostMedia, ProcessVariablesReachNewWindowsAndSetTheLanguage) {
  tool::ustring before = html::host_view::system_language();
  ASSERT_EQ(media_api()->set_media_vars(nullptr, "{\"brand\": \"acme\", \"lang\": \"xx\"}"), 1);
  EXPECT_EQ(html::host_view::system_language(), before);
  HWINDOW w = media_api()->create_window(HALVIR_WINDOW_TITLEBAR, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(w, nullptr);
  tool::handle<html::host_view> v =
      html::host_view::from_window_handle(uint64_t(reinterpret_cast<uintptr_t>(w)));
  tool::value brand;
  ASSERT_TRUE(v->media_vars().find(tool::ustring(u"brand"), brand));
  EXPECT_EQ(tool::value_to_text(brand), tool::ustring(u"acme"));

  ASSERT_EQ(media_api()->set_media_vars(nullptr, "{\"lang\": \"fr\", \"country\": \"CA\"}"), 1);
  EXPECT_EQ(html::host_view::system_language(), tool::ustring(u"fr-CA"));
  int dash = before().index_of(u'-');
  ASSERT_GT(dash, 0);
  html::host_view::set_system_language(tool::ustring(before().sub(0, size_t(dash))),
                                       tool::ustring(before().sub(size_t(dash) + 1)));
  v = nullptr;
  DestroyWindow(w);
}

TEST_F(HostDocument, PostedEventsArriveFromTheirSourceOnTheViewsTurn) {
  load("<html><body><div id=a><p id=b>text</p></div></body></html>");
  tool::handle<media_recorder> rec(new media_recorder());
  v->attach_ctl(rec.ptr());
  HELEMENT a = reinterpret_cast<HELEMENT>(by_id(u"a"));
  HELEMENT b = reinterpret_cast<HELEMENT>(by_id(u"b"));
  ASSERT_EQ(media_api()->post_event(b, html::CUSTOM + 1, a, 7), 1);
  ASSERT_EQ(media_api()->post_event(a, html::CUSTOM + 2, nullptr, 0), 1);
  EXPECT_TRUE(rec->log.empty());  // queued, not sent
  v->call_in_view_scope();
  EXPECT_EQ(rec->log, (std::vector<std::string>{"event 241/7 b from a", "event 242/0 a from a"}));

  // Elements outside every window's document are refused.
  tool::handle<html::element> loose(new html::element(html::TAG_DIV));
  EXPECT_EQ(media_api()->post_event(reinterpret_cast<HELEMENT>(loose.ptr()), html::CUSTOM, nullptr, 0), 0);
  EXPECT_EQ(media_api()->post_event(nullptr, html::CUSTOM, nullptr, 0), 0);
  EXPECT_EQ(media_api()->root_element(w), reinterpret_cast<HELEMENT>(v->document()));
  EXPECT_EQ(media_api()->root_element(nullptr), nullptr);
  v->detach_ctl(rec.ptr());
}

TEST_F(HostDocument, ForwardedInputTravelsAsTheWindowsOwn) {
  load("<html><body><div id=a><p id=b>text</p></div></body></html>");
  tool::handle<media_recorder> rec(new media_recorder());
  v->attach_ctl(rec.ptr());
  HELEMENT b = reinterpret_cast<HELEMENT>(by_id(u"b"));
  struct key_row {
    halvir_key_event e;
    int handled;
    const char* logged;
  } keys[] = {
      {{0, b, 65, 2}, 0, "key 0 65 b 2"},
      {{0, b, 13, 0}, 1, "key 0 13 b 0"},
      {{1, nullptr, 65, 0}, 0, "key 1 65 - 0"},
  };
  for (const key_row& r : keys) {
    rec->log.clear();
    int handled = -1;
    ASSERT_EQ(media_api()->send_key_event(w, &r.e, &handled), 1);
    EXPECT_EQ(handled, r.handled) << r.logged;
    ASSERT_FALSE(rec->log.empty()) << r.logged;
    EXPECT_EQ(rec->log.back(), r.logged);
  }
  // With a target the point is the target's own: it lands at the target's place in the view.
  fit_to_window();
  gool::point b_at = by_id(u"b")->border_box(v, 4).origin();
  rec->log.clear();
  halvir_mouse_event m = {4, b, {3, 4}, {13, 24}, 1, 0};
  int handled = -1;
  ASSERT_EQ(media_api()->send_mouse_event(w, &m, &handled), 1);
  EXPECT_EQ(handled, 0);
  ASSERT_FALSE(rec->log.empty());
  EXPECT_EQ(rec->log.back(), "mouse 4 b at " + std::to_string(b_at.x + 3) + "," + std::to_string(b_at.y + 4) +
                                 " buttons 1");

  // Targets of another window, or none at all, are refused.
  HWINDOW other = media_api()->create_window(HALVIR_WINDOW_TITLEBAR, nullptr, nullptr, nullptr, nullptr);
  halvir_key_event foreign = {0, b, 65, 0};
  EXPECT_EQ(media_api()->send_key_event(other, &foreign, nullptr), 0);
  EXPECT_EQ(media_api()->send_key_event(w, nullptr, nullptr), 0);
  EXPECT_EQ(media_api()->send_mouse_event(nullptr, &m, nullptr), 0);
  DestroyWindow(other);
  v->detach_ctl(rec.ptr());
}

// A move through the host table is the window's own input: the element under the point is hit,
// takes the hover state (and the styles that go with it), and leaves it when the pointer moves on
// or leaves the window.
TEST_F(HostDocument, SyntheticMovesHoverTheElementUnderThePointer) {
  load(
      "<html><head><style>#a { width: 50px; height: 50px } #a:hover { width: 70px }</style></head>"
      "<body style='margin: 0'><div id=a/><div id=b style='height: 50px'/></body></html>");
  fit_to_window();
  html::element* a = by_id(u"a");
  ASSERT_NE(a, nullptr);
  struct row {
    uint32_t code;
    halvir_point at;
    bool hovered;
    const char* width;
  } rows[] = {
      {HALVIR_MOUSE_MOVE, {20, 20}, true, "70px"},
      {HALVIR_MOUSE_MOVE, {20, 80}, false, "50px"},  // over #b
      {HALVIR_MOUSE_ENTER, {10, 10}, true, "70px"},
      {HALVIR_MOUSE_LEAVE, {-5, -5}, false, "50px"},
  };
  for (const row& r : rows) {
    halvir_mouse_event m = {r.code, nullptr, {0, 0}, r.at, 0, 0};
    ASSERT_EQ(media_api()->send_mouse_event(w, &m, nullptr), 1);
    EXPECT_EQ((a->state & html::state_bits::HOVER) != 0, r.hovered) << r.code << " at " << r.at.y;
    EXPECT_EQ(width_of(u"a"), r.width) << r.code << " at " << r.at.y;
  }
  halvir_mouse_event unknown = {HALVIR_MOUSE_WHEEL + 1, nullptr, {0, 0}, {20, 20}, 0, 0};
  EXPECT_EQ(media_api()->send_mouse_event(w, &unknown, nullptr), 0);
}

// Element handles are checked before anything reads them: one of a document since replaced, and
// pointers that never were elements, are refused by every entry that takes them.
TEST_F(HostDocument, StaleAndMadeUpElementHandlesAreRefused) {
  load("<html><body><div id=a><p id=b>text</p></div></body></html>");
  HELEMENT stale = reinterpret_cast<HELEMENT>(by_id(u"b"));
  load("<html><body><div id=c>second</div></body></html>");  // the first document goes
  HELEMENT live = reinterpret_cast<HELEMENT>(by_id(u"c"));
  int made_up_target = 0;
  HELEMENT handles[] = {stale, reinterpret_cast<HELEMENT>(&made_up_target), reinterpret_cast<HELEMENT>(0x10)};
  for (HELEMENT h : handles) {
    EXPECT_EQ(media_api()->post_event(h, html::CUSTOM, nullptr, 0), 0);
    EXPECT_EQ(media_api()->post_event(live, html::CUSTOM, h, 0), 0) << "a bad source";
    halvir_mouse_event m = {HALVIR_MOUSE_MOVE, h, {1, 1}, {1, 1}, 0, 0};
    EXPECT_EQ(media_api()->send_mouse_event(w, &m, nullptr), 0);
    halvir_key_event k = {HALVIR_KEY_DOWN, h, 65, 0};
    EXPECT_EQ(media_api()->send_key_event(w, &k, nullptr), 0);
    EXPECT_EQ(media_api()->show_popup(h, nullptr, 2, 0, 0), 0);
    EXPECT_EQ(media_api()->show_popup(live, h, 2, 0, 0), 0) << "a bad anchor";
    EXPECT_EQ(media_api()->hide_popup(h), 0);
    EXPECT_EQ(media_api()->render_window(w, h, 0), 0);
  }
  EXPECT_EQ(media_api()->post_event(live, html::CUSTOM, nullptr, 0), 1);
}

// The view drawn onto a memory render target of the host's: the coloured box lands where the
// layout put it, over the page's background, inside the target's bounds.
TEST_F(HostDocument, RendersOntoTheHostsRenderTarget) {
  load(
      "<html><body style='margin:0; background: #fff'>"
      "<div style='margin: 10px; width: 30px; height: 20px; background: #f00'/></body></html>");
  RECT client;
  GetClientRect(w, &client);
  v->window()->on_size(client.right, client.bottom);
  ID2D1RenderTarget* target = nullptr;
  ASSERT_EQ(sys::d2d::create_memory_render_target(UINT(client.right), UINT(client.bottom), &target), S_OK);
  target->BeginDraw();
  ASSERT_EQ(media_api()->render_on_d2d_target(w, target), 1);
  ASSERT_EQ(target->EndDraw(nullptr, nullptr), S_OK);
  UINT stride = 0;
  const uint8_t* px = sys::d2d::memory_target_pixels(target, &stride);
  ASSERT_NE(px, nullptr);
  auto bgra = [&](int x, int y) {
    const uint8_t* p = px + size_t(y) * stride + size_t(x) * 4;
    return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
  };
  EXPECT_EQ(bgra(15, 15), 0xFF0000u);  // inside the box
  EXPECT_EQ(bgra(39, 29), 0xFF0000u);
  EXPECT_EQ(bgra(5, 5), 0xFFFFFFu);  // the margin
  EXPECT_EQ(bgra(45, 15), 0xFFFFFFu);
  target->Release();

  EXPECT_EQ(media_api()->render_on_d2d_target(w, nullptr), 0);
  EXPECT_EQ(media_api()->render_on_d2d_target(nullptr, target), 0);
}

// A host's DXGI surface (a CPU-memory texture of the layer's Direct3D) receives the whole view, or
// one element's box at its origin; objects that are no DXGI surface, and elements of no window's
// document, are refused.
TEST_F(HostDocument, RendersOntoTheHostsDxgiSurface) {
  load(
      "<html><body style='margin:0; background: #fff'>"
      "<div style='margin: 10px; width: 30px; height: 20px; background: #f00'/>"
      "<div id=green style='margin: 0 10px; width: 8px; height: 6px; background: #0f0'/></body></html>");
  RECT client;
  GetClientRect(w, &client);
  v->window()->on_size(client.right, client.bottom);
  ID3D11Device* device = nullptr;
  ASSERT_EQ(D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_WARP, nullptr, D3D11_CREATE_DEVICE_BGRA_SUPPORT, nullptr, 0,
                              D3D11_SDK_VERSION, &device, nullptr, nullptr),
            S_OK);
  auto surface_of = [&](UINT width, UINT height, ID3D11Texture2D** texture) {
    D3D11_TEXTURE2D_DESC desc{width, height, 1, 1, DXGI_FORMAT_B8G8R8A8_UNORM, {1, 0}, 0, D3D11_BIND_RENDER_TARGET, 0, 0};
    return device->CreateTexture2D(&desc, nullptr, texture);
  };
  auto pixel = [](ID3D11Texture2D* texture, int x, int y) {
    sys::com_ptr<IDXGISurface> s;
    texture->QueryInterface(IID_IDXGISurface, reinterpret_cast<void**>(s.put()));
    DXGI_MAPPED_RECT m{};
    s->Map(&m, DXGI_MAP_READ);
    const BYTE* p = m.pBits + size_t(y) * size_t(m.Pitch) + size_t(x) * 4;
    uint32_t c = uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
    s->Unmap();
    return c;
  };
  ID3D11Texture2D* whole = nullptr;
  ASSERT_EQ(surface_of(60, 50, &whole), S_OK);
  ASSERT_EQ(media_api()->render_on_dxgi_surface(w, nullptr, whole), 1);
  EXPECT_EQ(pixel(whole, 15, 15), 0xFF0000u);
  EXPECT_EQ(pixel(whole, 5, 5), 0xFFFFFFu);
  EXPECT_EQ(pixel(whole, 12, 42), 0x00FF00u);  // below the first box and its margin
  ID3D11Texture2D* part = nullptr;
  ASSERT_EQ(surface_of(8, 6, &part), S_OK);
  HELEMENT green = reinterpret_cast<HELEMENT>(by_id(u"green"));
  ASSERT_EQ(media_api()->render_on_dxgi_surface(w, green, part), 1);
  EXPECT_EQ(pixel(part, 0, 0), 0x00FF00u);
  EXPECT_EQ(pixel(part, 7, 5), 0x00FF00u);

  tool::handle<html::element> loose(new html::element(html::TAG_DIV));
  EXPECT_EQ(media_api()->render_on_dxgi_surface(w, reinterpret_cast<HELEMENT>(loose.ptr()), part), 0);
  EXPECT_EQ(media_api()->render_on_dxgi_surface(w, nullptr, device), 0);  // not a DXGI surface
  EXPECT_EQ(media_api()->render_on_dxgi_surface(w, nullptr, nullptr), 0);
  EXPECT_EQ(media_api()->render_on_dxgi_surface(nullptr, nullptr, whole), 0);
  part->Release();
  whole->Release();
  device->Release();
}

// A host that shows documents in a swap chain of its own window: it draws the view into the
// chain's back buffer through the DXGI-surface entry, and its Present puts the document on screen.
TEST_F(HostDocument, AHostSwapChainShowsTheDocumentAfterPresent) {
  load(
      "<html><body style='margin:0; background: #fff'>"
      "<div style='margin: 10px; width: 30px; height: 20px; background: #f00'/></body></html>");
  fit_to_window();
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = DefWindowProcW;
  wc.lpszClassName = u"HostChainWindow";
  RegisterClassExW(&wc);
  HWND host = CreateWindowExW(0, u"HostChainWindow", nullptr, WS_POPUP | WS_VISIBLE, 0, 0, 60, 50, nullptr, nullptr,
                              nullptr, nullptr);
  ASSERT_TRUE(host);
  sys::com_ptr<ID3D11Device> device;
  ASSERT_EQ(D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_WARP, nullptr, D3D11_CREATE_DEVICE_BGRA_SUPPORT, nullptr, 0,
                              D3D11_SDK_VERSION, device.put(), nullptr, nullptr),
            S_OK);
  sys::com_ptr<IDXGIFactory2> factory;
  ASSERT_EQ(CreateDXGIFactory2(0, IID_IDXGIFactory2, reinterpret_cast<void**>(factory.put())), S_OK);
  DXGI_SWAP_CHAIN_DESC1 desc{};  // the window's size
  desc.Format = DXGI_FORMAT_B8G8R8A8_UNORM;
  desc.SampleDesc.Count = 1;
  desc.BufferCount = 2;
  sys::com_ptr<IDXGISwapChain1> chain;
  ASSERT_EQ(factory->CreateSwapChainForHwnd(device.get(), host, &desc, nullptr, nullptr, chain.put()), S_OK);
  {
    sys::com_ptr<IDXGISurface> back;
    ASSERT_EQ(chain->GetBuffer(0, IID_IDXGISurface, reinterpret_cast<void**>(back.put())), S_OK);
    ASSERT_EQ(media_api()->render_on_dxgi_surface(w, nullptr, back.get()), 1);
  }
  EXPECT_NE(sys::headless::window_pixel(host, 15, 15) & 0xFFFFFF, 0xFF0000u);  // not shown before Present
  ASSERT_EQ(chain->Present(1, 0), S_OK);
  EXPECT_EQ(sys::headless::window_pixel(host, 15, 15) & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(sys::headless::window_pixel(host, 39, 29) & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(sys::headless::window_pixel(host, 5, 5) & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(sys::headless::window_pixel(host, 45, 35) & 0xFFFFFF, 0xFFFFFFu);
  chain.reset();
  DestroyWindow(host);
}

TEST_F(HostDocument, RenderWindowPaintsOnlyForItsOwnElements) {
  load("<html><body><div id=a/></body></html>");
  EXPECT_EQ(media_api()->render_window(w, nullptr, 0), 0);  // a hidden window has nothing to show
  ShowWindow(w, SW_SHOW);
  // The view drew: the area waiting for a paint is gone.
  v->invalidate(gool::rect());
  ASSERT_FALSE(v->dirty_area().empty());
  EXPECT_EQ(media_api()->render_window(w, nullptr, 0), 1);
  EXPECT_TRUE(v->dirty_area().empty());
  EXPECT_EQ(media_api()->render_window(w, reinterpret_cast<HELEMENT>(by_id(u"a")), 1), 1);
  tool::handle<html::element> loose(new html::element(html::TAG_DIV));
  EXPECT_EQ(media_api()->render_window(w, reinterpret_cast<HELEMENT>(loose.ptr()), 0), 0);
  EXPECT_EQ(media_api()->render_window(nullptr, nullptr, 0), 0);
}

}  // namespace
