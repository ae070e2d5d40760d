/* The engine's public C interface for host programs: three tables of functions (host, graphics,
 * request), the host notification callback with its codes and answers, the window creation flags,
 * the option ids and the codes of forwarded input. A host asks HalvirAPI() for the host table once
 * and calls through it.
 *
 * A host's program, in short:
 *
 *   const halvir_host_api* api = HalvirAPI();
 *   HWINDOW w = api->create_window(HALVIR_WINDOW_TITLEBAR | HALVIR_WINDOW_RESIZEABLE |
 *                                  HALVIR_WINDOW_CONTROLS | HALVIR_WINDOW_MAIN, NULL, NULL, NULL, NULL);
 *   api->load_file(w, u"file:///home/me/app/main.html");
 *   api->show_window(w, 1);
 *   return api->app_exec(HALVIR_APP_RUN_LOOP, 0, NULL);  // until the main window is destroyed
 *
 * Conventions.
 * - An entry of a table is null when this build of the engine does not provide it; hosts test an
 *   entry before calling it. Entries answer 1 (or a handle) when they did what was asked and 0 (or
 *   null) when they did not: a null or unknown window, element or request, a value out of range.
 * - Text is UTF-8 (char) or UTF-16 (char16_t) as each entry says, zero-terminated unless a length
 *   is given.
 * - Threads. A window and its document belong to the thread that created the window, and that
 *   thread must run a message loop (HALVIR_APP_RUN_LOOP, or the host's own) for the window to
 *   paint, run its scripts and answer. Each entry says which thread may call it:
 *     "window's thread": only the thread that created the window;
 *     "any thread": the work is done on the window's thread; from another thread the call waits
 *       until that thread has done it (and answers 0 when it did not within 20 seconds);
 *     "any thread, no wait": the call does its work at once under the engine's locks.
 * - Coordinates are device pixels. Rectangles are {left, top, right, bottom}, right and bottom
 *   exclusive. */
#ifndef HALVIR_H
#define HALVIR_H

#include <stddef.h>
#include <stdint.h>
#if !defined(__cplusplus)
#include <uchar.h>
#endif

#ifdef __cplusplus
extern "C" {
#endif

#define HALVIR_API_VERSION 1u

/* A native window of the engine. */
struct HWND__;
typedef struct HWND__* HWINDOW;

typedef struct halvir_rect {
  int32_t left, top, right, bottom;
} halvir_rect;

/* Called by the engine's window procedure after its own handling, with the message's words (the
 * messages are the Windows ones: WM_CLOSE 0x0010, WM_DESTROY 0x0002, WM_SIZE 0x0005, ...); set
 * *handled to keep the default procedure from running. On the window's thread. */
typedef intptr_t (*halvir_window_delegate)(HWINDOW hwnd, unsigned message, uintptr_t wparam, intptr_t lparam,
                                           void* param, int* handled);

/* Window creation flags. */
enum halvir_window_flags {
  HALVIR_WINDOW_CHILD = 0x001,      /* a child of the parent window; only ENABLE_DEBUG counts besides */
  HALVIR_WINDOW_TITLEBAR = 0x002,   /* a caption */
  HALVIR_WINDOW_RESIZEABLE = 0x004, /* a sizing frame with minimize and maximize boxes */
  HALVIR_WINDOW_TOOL = 0x008,       /* a tool window (not in the task bar) */
  HALVIR_WINDOW_CONTROLS = 0x010,   /* the system menu and close box */
  HALVIR_WINDOW_GLASSY = 0x020,     /* accepted; no effect */
  HALVIR_WINDOW_ALPHA = 0x040,      /* a layered popup window with per-pixel transparency */
  HALVIR_WINDOW_MAIN = 0x080,       /* destroying it ends the message loop (exit code 0) */
  HALVIR_WINDOW_POPUP = 0x100,      /* a popup window: no frame unless TITLEBAR or RESIZEABLE */
  HALVIR_WINDOW_ENABLE_DEBUG = 0x200, /* the window's documents run in debug mode */
  HALVIR_WINDOW_OWNS_VM = 0x400     /* accepted; no effect */
};

/* Rendering backends of HALVIR_OPTION_GRAPHICS_LAYER. This build draws windows with Direct2D
 * (over its own software rasterizer in both cases); it refuses the layers it cannot make windows
 * with. */
enum halvir_graphics_layer {
  HALVIR_GFX_GDIPLUS = 1,     /* refused: GDI+ draws no windows in this build */
  HALVIR_GFX_D2D_WARP = 2,    /* Direct2D, software rasterizer */
  HALVIR_GFX_D2D = 3,         /* Direct2D, the default */
  HALVIR_GFX_SKIA = 4,        /* refused, as GDI+ serves it */
  HALVIR_GFX_SKIA_OPENGL = 5  /* refused, as GDI+ serves it */
};

/* Option ids of set_option. "Engine-wide" options are set with a null window; "per window" ones
 * with the window. Any thread. Values out of range are refused (0) and change nothing. */
enum halvir_option {
  HALVIR_OPTION_CONNECTION_TIMEOUT = 2, /* engine-wide: milliseconds, 1..600000; default 10000 */
  HALVIR_OPTION_UNKNOWN_CA = 3,         /* engine-wide, a server certificate of an unknown authority:
                                           0 refuse, 1 ask the user (refused where no dialog is
                                           installed); default 1 */
  HALVIR_OPTION_GRAPHICS_LAYER = 9,     /* engine-wide: a halvir_graphics_layer; windows made afterwards */
  HALVIR_OPTION_DEBUG_MODE = 10,        /* 0 or 1: a window's debug mode, or the default of new windows */
  HALVIR_OPTION_UX_THEMING = 11,        /* engine-wide: 0 or 1; non-zero clears platform themes */
  HALVIR_OPTION_MAIN_WINDOW = 14,       /* per window: 0 or 1, as HALVIR_WINDOW_MAIN */
  HALVIR_OPTION_MAX_HTTP_DATA = 15,     /* engine-wide: MiB, 1..4096; default 128 */
  HALVIR_OPTION_LOGICAL_PIXELS = 16,    /* 0 or 1: a window's flag (its document is restyled), or
                                           the engine default that new windows take */
  HALVIR_OPTION_UI_AUTOMATION = 17,     /* engine-wide: 0 or 1; default 0 */
  HALVIR_OPTION_SYS_FOR_NETWORK_DOCUMENTS = 18 /* engine-wide: 0 or 1; default 0: documents from
                                                  network hosts may not import "@sys" (files,
                                                  processes, sockets) unless this is 1 */
};

/* Notification codes of the host callback. */
enum halvir_notification_code {
  HALVIR_LOAD_DATA = 1,
  HALVIR_DATA_LOADED = 2,
  HALVIR_GRAPHICS_CRITICAL_FAILURE = 7 /* the window could not be drawn at all */
};

/* Answers to HALVIR_LOAD_DATA. */
enum halvir_load_answer {
  HALVIR_LOAD_OK = 0,      /* the engine goes on loading */
  HALVIR_LOAD_DISCARD = 1, /* the request is done (with whatever data it holds) */
  HALVIR_LOAD_DELAYED = 2, /* the host answers later through the request table */
  HALVIR_LOAD_MYSELF = 3   /* the host has taken the request over */
};

/* Data types of a request. */
enum halvir_data_type {
  HALVIR_DATA_HTML = 0,
  HALVIR_DATA_IMAGE = 1,
  HALVIR_DATA_STYLE = 2,
  HALVIR_DATA_CURSOR = 3,
  HALVIR_DATA_SCRIPT = 4
};

typedef struct halvir_request* HREQUEST;

typedef struct halvir_notification {
  uint32_t code;
  HWINDOW hwnd;
} halvir_notification;

/* HALVIR_LOAD_DATA: the host may put bytes into data/data_size (kept alive by the host until the
 * callback returns; the engine copies them) or fill the request through the request table. */
typedef struct halvir_load_data {
  uint32_t code;
  HWINDOW hwnd;
  const char16_t* url; /* percent-decoded */
  const uint8_t* data;
  uint32_t data_size;
  uint32_t data_type;
  void* element;
  void* initiator;
  HREQUEST request;
} halvir_load_data;

/* HALVIR_DATA_LOADED: the data of a request arrived; answer non-zero when the host took it. */
typedef struct halvir_data_loaded {
  uint32_t code;
  HWINDOW hwnd;
  const char16_t* url;
  const uint8_t* data;
  uint32_t data_size;
  uint32_t data_type;
  HREQUEST request;
} halvir_data_loaded;

/* Called on the thread of the window the notification is about (for requests made outside any
 * window, on the thread that made them). */
typedef unsigned (*halvir_host_callback)(halvir_notification* notification, void* param);

/* Diagnostics: subsystem and severity codes and UTF-16 text (not zero-terminated). Severities: 0
 * information (console.log), 1 warning, 2 error (script exceptions among them). Subsystems: 0 the
 * engine's loading, 3 scripts, 12 the API; the others name the engine's parts. Called on the
 * thread that wrote the text. */
typedef void (*halvir_debug_output)(void* param, unsigned subsystem, unsigned severity, const char16_t* text,
                                    unsigned length);

typedef struct halvir_archive_handle* HARCHIVE;

/* An element of a window's document. Handles are checked before use: one that is not an element
 * of a live window's document (an element of a document since replaced, or any other pointer)
 * makes the call answer 0; it is never read. */
typedef struct halvir_element* HELEMENT;

typedef struct halvir_point {
  int32_t x, y;
} halvir_point;

/* Key events: the code, and for key down and up a Windows virtual-key code (below), for a
 * character its code point. key_state: a combination of halvir_key_state. A null target
 * delivers to the window itself. */
enum halvir_key_code {
  HALVIR_KEY_DOWN = 0,
  HALVIR_KEY_UP = 1,
  HALVIR_KEY_CHAR = 2
};
enum halvir_key_state {
  HALVIR_KEY_CONTROL = 0x01,
  HALVIR_KEY_SHIFT = 0x02,
  HALVIR_KEY_ALT = 0x04,
  HALVIR_KEY_RIGHT_SHIFT = 0x08,
  HALVIR_KEY_META = 0x10,
  HALVIR_KEY_EXTENDED = 0x20
};
/* Virtual-key codes: letters are their capitals ('A' 0x41 .. 'Z' 0x5A), digits their characters
 * ('0' 0x30 .. '9' 0x39), F1..F24 are 0x70..0x87; the others hosts use most: */
enum halvir_virtual_key {
  HALVIR_VK_BACK = 0x08,
  HALVIR_VK_TAB = 0x09,
  HALVIR_VK_RETURN = 0x0D,
  HALVIR_VK_SHIFT = 0x10,
  HALVIR_VK_CONTROL = 0x11,
  HALVIR_VK_MENU = 0x12, /* Alt */
  HALVIR_VK_ESCAPE = 0x1B,
  HALVIR_VK_SPACE = 0x20,
  HALVIR_VK_PRIOR = 0x21, /* Page Up */
  HALVIR_VK_NEXT = 0x22,  /* Page Down */
  HALVIR_VK_END = 0x23,
  HALVIR_VK_HOME = 0x24,
  HALVIR_VK_LEFT = 0x25,
  HALVIR_VK_UP = 0x26,
  HALVIR_VK_RIGHT = 0x27,
  HALVIR_VK_DOWN = 0x28,
  HALVIR_VK_INSERT = 0x2D,
  HALVIR_VK_DELETE = 0x2E,
  HALVIR_VK_F1 = 0x70
};
typedef struct halvir_key_event {
  uint32_t code;
  HELEMENT target;
  uint32_t key_code;
  uint32_t key_state;
} halvir_key_event;

/* Mouse events enter the window as its own input does: the element under the point receives them
 * (hit testing, with the capture and popups as for real input), hover and active states follow and
 * a press and release make a click. The point: with a target, pos is relative to the target's
 * border box; without one, pos_view is relative to the window's view (its client area). Buttons
 * are a combination of halvir_mouse_button, key_state of halvir_key_state. */
enum halvir_mouse_code {
  HALVIR_MOUSE_ENTER = 0, /* as the first move inside the window */
  HALVIR_MOUSE_LEAVE = 1, /* the pointer left the window: hovered elements are left */
  HALVIR_MOUSE_MOVE = 2,
  HALVIR_MOUSE_UP = 3,
  HALVIR_MOUSE_DOWN = 4,
  HALVIR_MOUSE_DCLICK = 5,
  HALVIR_MOUSE_WHEEL = 6 /* button_state holds the wheel's turn instead: the low 16 bits
                            vertical, the high 16 bits horizontal, signed, 120 a notch */
};
enum halvir_mouse_button {
  HALVIR_MOUSE_LEFT = 1,
  HALVIR_MOUSE_RIGHT = 2,
  HALVIR_MOUSE_MIDDLE = 4
};
typedef struct halvir_mouse_event {
  uint32_t code;
  HELEMENT target;
  halvir_point pos;
  halvir_point pos_view;
  uint32_t button_state;
  uint32_t key_state;
} halvir_mouse_event;

/* Behavior event codes of post_event: the engine's own lie below HALVIR_EVENT_CUSTOM; hosts post
 * HALVIR_EVENT_CUSTOM and above. */
#define HALVIR_EVENT_CUSTOM 0xF0u

/* app_exec kinds. */
enum halvir_app_command {
  HALVIR_APP_QUIT = 0,     /* param: the exit code; any thread, no wait: ends the running message
                              loop (or the next one the calling thread runs) */
  HALVIR_APP_RUN_LOOP = 1, /* runs the message loop of the calling thread; answers its exit code */
  HALVIR_APP_START = 2     /* param: argc, argv: UTF-8 arguments; once, before windows are made */
};

/* Which text of a request request_api.text reads. */
enum halvir_request_text {
  HALVIR_RQ_URL = 0,
  HALVIR_RQ_CONTENT_URL = 1,
  HALVIR_RQ_MIME_TYPE = 2,
  HALVIR_RQ_ENCODING = 3,
  HALVIR_RQ_PROXY_HOST = 4
};

/* Request verbs. */
enum halvir_request_verb { HALVIR_RQ_GET = 1, HALVIR_RQ_POST = 2, HALVIR_RQ_PUT = 3, HALVIR_RQ_DELETE = 4 };

/* The request table: on the thread of the window that made the request, or with the request held
 * (add_ref) from any thread. */
typedef struct halvir_request_api {
  uint32_t size;
  /* Text properties and header values as UTF-8, zero-terminated; valid until the next call of
   * text or header on the same thread. Null for a null request or an unknown header. */
  const char* (*text)(HREQUEST rq, uint32_t which);
  const char* (*header)(HREQUEST rq, int response, const char* name);
  uint32_t (*data_type)(HREQUEST rq);
  uint32_t (*verb)(HREQUEST rq);
  int32_t (*proxy_port)(HREQUEST rq);
  /* Milliseconds on the engine's clock when the request started and ended (0 while pending). */
  int (*times)(HREQUEST rq, int32_t* started, int32_t* ended);
  /* 0 pending, 1 succeeded, 2 failed; status is the protocol's (200, 404, ...). */
  uint32_t (*state)(HREQUEST rq);
  uint32_t (*status)(HREQUEST rq);
  int (*data)(HREQUEST rq, const uint8_t** bytes, uint32_t* size);
  int (*append_data)(HREQUEST rq, const uint8_t* bytes, uint32_t size);
  /* Completes the request once; non-null bytes replace its data. */
  int (*succeeded)(HREQUEST rq, uint32_t status, const uint8_t* bytes, uint32_t size);
  int (*failed)(HREQUEST rq, uint32_t status, const uint8_t* bytes, uint32_t size);
  int (*add_ref)(HREQUEST rq);
  int (*release)(HREQUEST rq);
} halvir_request_api;

typedef struct halvir_graphics_api {
  uint32_t size;
} halvir_graphics_api;

typedef struct halvir_host_api {
  uint32_t version;
  uint32_t size;

  /* Windows. */
  /* A hidden top-level window (or, with HALVIR_WINDOW_CHILD, a child of parent) owned by the
   * calling thread. rect is the window's outer rectangle on the screen, frame included (the client
   * area is smaller by the frame); null, empty or inverted: the default placement. parent may be
   * an engine window (the new one inherits its debug mode) or any other window. delegate, when
   * given, sees every message after the engine. Null when no window could be made (the debug
   * output says why). Any thread, no wait. */
  HWINDOW(*create_window)
  (uint32_t flags, const halvir_rect* rect, halvir_window_delegate delegate, void* delegate_param,
   HWINDOW parent);
  /* show_mode as ShowWindow's (0 hide, 1 normal, 2 minimized, 3 maximized, 5 show, 9 restore;
   * 0..11). 0 for a window that is not an engine window. Any thread. */
  int (*show_window)(HWINDOW hwnd, int show_mode);
  /* Loads HTML text (UTF-8 or with its own charset) under base_url, or the document at a URL
   * (file://, this://app/, a host's scheme, ...); the previous document is unloaded first.
   * Window's thread. */
  int (*load_html)(HWINDOW hwnd, const uint8_t* html, uint32_t size, const char16_t* base_url);
  int (*load_file)(HWINDOW hwnd, const char16_t* url);
  /* The root element's attribute as UTF-8 into buf (at most *size bytes with the zero);
   * *size becomes the length. 0 when there is no root or no such attribute. Window's thread. */
  int (*root_attribute)(HWINDOW hwnd, const char* name, char* buf, uint32_t* size);
  /* The engine's window procedure, for hosts that subclass an engine window; the second form
   * leaves unhandled messages to the host (and answers 0 without a handled flag). Window's thread. */
  intptr_t (*window_proc)(HWINDOW hwnd, unsigned message, uintptr_t wparam, intptr_t lparam);
  intptr_t (*window_proc_no_default)(HWINDOW hwnd, unsigned message, uintptr_t wparam, intptr_t lparam,
                                     int* handled);
  /* Paints the window now: the pending work first (posted events, timers), then the whole client
   * area; with an element, only when the element is in the window's document. 0 for a hidden
   * window. Window's thread. */
  int (*render_window)(HWINDOW hwnd, HELEMENT element, int keep_content);

  /* Host callback: with a window, that window's; without one, the process-wide one that answers
   * requests made outside any window. A null callback removes it. Any thread, no wait. */
  void (*set_callback)(HWINDOW hwnd, halvir_host_callback callback, void* param);

  /* Settings. set_option: see halvir_option. The master style sheet (UTF-8 text) is set or
   * extended for documents loaded afterwards; any thread, no wait. */
  int (*set_option)(HWINDOW hwnd, uint32_t option, uintptr_t value);
  int (*set_master_css)(const uint8_t* utf8, uint32_t length);
  int (*append_master_css)(const uint8_t* utf8, uint32_t length);
  /* Where diagnostics and console output go: with a window, that window's; without one, the
   * engine's and every window's that has none of its own. A null callback silences them. Any
   * thread, no wait. */
  int (*setup_debug_output)(HWINDOW hwnd, void* param, halvir_debug_output callback);

  /* Resource archives ("Hvr"); the host keeps the bytes alive until close. Any thread, no wait. */
  HARCHIVE (*open_archive)(const uint8_t* bytes, uint32_t length);
  int (*get_archive_item)(HARCHIVE archive, const char16_t* path, const uint8_t** bytes, uint32_t* length);
  int (*close_archive)(HARCHIVE archive);

  /* Script names: the id of a name in the calling thread's script runtime. Any thread, no wait. */
  uint32_t (*make_atom)(const char* name);

  /* The application: quit, run the message loop, start with arguments (halvir_app_command). */
  int (*app_exec)(uint32_t command, intptr_t param, const char* const* argv);

  const halvir_request_api* (*request_api)(void);
  const halvir_graphics_api* (*graphics_api)(void);

  /* Media variables from a JSON object (UTF-8): with a window, merged into that window's variables
   * and its media queries re-evaluated; without one, the process-wide variables every new window
   * starts from ("lang" and "country" given together also set the engine's language). 0 for text
   * that is not a JSON object. Any thread. */
  int (*set_media_vars)(HWINDOW hwnd, const char* json);
  /* A comma-separated list of names that become true media variables of the window, which first
   * loses all its variables. Any thread. */
  int (*set_media_type)(HWINDOW hwnd, const char* names);

  /* Events. The root element of a window's document, or null. Window's thread. */
  HELEMENT (*root_element)(HWINDOW hwnd);
  /* Queues a behavior event (code, reason) for the element from its source (null: the element),
   * delivered on the window's next turn. 0 when the element (or the source) is not in a window's
   * document. Any thread. */
  int (*post_event)(HELEMENT target, uint32_t code, HELEMENT source, uintptr_t reason);
  /* Input delivered as the window's own input is (see halvir_key_event, halvir_mouse_event);
   * *handled (may be null) tells whether a handler took it. 0 when the window is not an engine
   * window, the target is not in its document or the code is unknown. Any thread. */
  int (*send_key_event)(HWINDOW hwnd, const halvir_key_event* event, int* handled);
  int (*send_mouse_event)(HWINDOW hwnd, const halvir_mouse_event* event, int* handled);

  /* Rendering. Draws the window's view at the size of a host's Direct2D render target (an
   * ID2D1RenderTarget*), between the host's BeginDraw and EndDraw. Window's thread. */
  int (*render_on_d2d_target)(HWINDOW hwnd, void* render_target);

  /* Popups. Shows an element of a window's document in a popup window of its own, placed by the
   * placement word: bits 16 to 19 the popup's point (1 to 9 as on a numeric keypad, 7 the top-left
   * corner) put on the anchor's point in the low bits; with 15 there, the popup's point in the low
   * bits goes on (x, y), client coordinates of the window; with 0 the low bits are a placement mode
   * (2 below the anchor, 18 below or else above it, 22 right of it or else left of it). An element
   * shown already is placed again. 0 when nothing was shown. Any thread. */
  int (*show_popup)(HELEMENT popup, HELEMENT anchor, uint32_t placement, int x, int y);
  /* Closes the popup that shows the element (and the popups anchored in it); 0 when none did.
   * Any thread. */
  int (*hide_popup)(HELEMENT popup);

  /* Destroys an engine window (its document is unloaded; a main window ends the message loop).
   * 0 for a window that is not an engine window. Any thread. */
  int (*destroy_window)(HWINDOW hwnd);

  /* Rendering onto a host's DXGI surface (an IUnknown* that answers IDXGISurface, B8G8R8A8): the
   * element's box of the window's view (null: the whole view) with its top-left corner at the
   * surface's, after the window's pending animation step. 0 when the object is no DXGI surface or
   * the element is not in the window's document. Window's thread. */
  int (*render_on_dxgi_surface)(HWINDOW hwnd, HELEMENT element, void* dxgi_surface);

  /* Video from the host: the destination of a "custom-video" element (or of a "video" element whose
   * host took the one offered when it was made), a halvir::video_destination* with a new reference
   * (C++: halvir_video.h; the host releases it with release_destination); null for any other
   * element. Frames are then pushed into it from any thread. Any thread. */
  void* (*video_destination)(HELEMENT element);
} halvir_host_api;

/* The host table; the same pointer on every call. Any thread. */
const halvir_host_api* HalvirAPI(void);

#ifdef __cplusplus
}
#endif

#endif /* HALVIR_H */
