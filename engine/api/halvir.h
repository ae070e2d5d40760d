/* The engine's public C interface for host programs: three tables of functions (host, graphics,
 * request), the host notification callback with its codes and answers, the window creation flags
 * and the option ids. A host asks HalvirAPI() for the host table once and calls through it.
 *
 * An entry of a table is null when this build of the engine does not provide it; hosts test an
 * entry before calling it. Text is UTF-8 (char) or UTF-16 (char16_t) as each entry says. */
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

/* Called by the engine's window procedure after its own handling; set *handled to keep the
 * default procedure from running. */
typedef intptr_t (*halvir_window_delegate)(HWINDOW hwnd, unsigned message, uintptr_t wparam, intptr_t lparam,
                                           void* param, int* handled);

/* Window creation flags. */
enum halvir_window_flags {
  HALVIR_WINDOW_CHILD = 0x001,
  HALVIR_WINDOW_TITLEBAR = 0x002,
  HALVIR_WINDOW_RESIZEABLE = 0x004,
  HALVIR_WINDOW_TOOL = 0x008,
  HALVIR_WINDOW_CONTROLS = 0x010,
  HALVIR_WINDOW_GLASSY = 0x020,
  HALVIR_WINDOW_ALPHA = 0x040,
  HALVIR_WINDOW_MAIN = 0x080,
  HALVIR_WINDOW_POPUP = 0x100,
  HALVIR_WINDOW_ENABLE_DEBUG = 0x200,
  HALVIR_WINDOW_OWNS_VM = 0x400
};

/* Option ids of set_option; "engine-wide" options are set with a null window. */
enum halvir_option {
  HALVIR_OPTION_CONNECTION_TIMEOUT = 2, /* engine-wide: milliseconds, 1..600000; default 10000 */
  HALVIR_OPTION_UNKNOWN_CA = 3,         /* engine-wide: 0 refuse, 1 accept; default 1 */
  HALVIR_OPTION_GRAPHICS_LAYER = 9,     /* engine-wide: 1 GDI+, 2 D2D software, 3 D2D, 4, 5 */
  HALVIR_OPTION_DEBUG_MODE = 10,        /* 0 or 1: a window's debug mode, or the default of new ones */
  HALVIR_OPTION_UX_THEMING = 11,        /* engine-wide: 0 or 1; non-zero clears platform themes */
  HALVIR_OPTION_MAIN_WINDOW = 14,       /* per window: 0 or 1 */
  HALVIR_OPTION_MAX_HTTP_DATA = 15,     /* engine-wide: MiB, 1..4096; default 128 */
  HALVIR_OPTION_LOGICAL_PIXELS = 16,    /* 0 or 1: a window's flag, or the engine default (1) */
  HALVIR_OPTION_UI_AUTOMATION = 17      /* engine-wide: 0 or 1; default 0 */
};

/* Notification codes of the host callback. */
enum halvir_notification_code {
  HALVIR_LOAD_DATA = 1,
  HALVIR_DATA_LOADED = 2,
  HALVIR_GRAPHICS_CRITICAL_FAILURE = 7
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

typedef unsigned (*halvir_host_callback)(halvir_notification* notification, void* param);

/* Diagnostics: subsystem and severity codes and UTF-16 text (not zero-terminated). */
typedef void (*halvir_debug_output)(void* param, unsigned subsystem, unsigned severity, const char16_t* text,
                                    unsigned length);

typedef struct halvir_archive_handle* HARCHIVE;

/* An element of a window's document; valid while the document holds it. */
typedef struct halvir_element* HELEMENT;

typedef struct halvir_point {
  int32_t x, y;
} halvir_point;

/* Key events: codes 0 key down, 1 key up, 2 character; key_state bits: 1 control, 2 shift, 4 alt,
 * 0x10 meta. A null target delivers to the window itself. */
typedef struct halvir_key_event {
  uint32_t code;
  HELEMENT target;
  uint32_t key_code;
  uint32_t key_state;
} halvir_key_event;

/* Mouse events: codes 0 enter, 1 leave, 2 move, 3 up, 4 down, 5 double click, 6 wheel; pos relative to the target, pos_view to
 * the window's view; button_state 1 left, 2 right, 4 middle. */
typedef struct halvir_mouse_event {
  uint32_t code;
  HELEMENT target;
  halvir_point pos;
  halvir_point pos_view;
  uint32_t button_state;
  uint32_t key_state;
} halvir_mouse_event;

/* app_exec kinds. */
enum halvir_app_command {
  HALVIR_APP_QUIT = 0,     /* param: the exit code */
  HALVIR_APP_RUN_LOOP = 1, /* runs the message loop; answers its exit code */
  HALVIR_APP_START = 2     /* param: argc, argv: UTF-8 arguments */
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
  HWINDOW(*create_window)
  (uint32_t flags, const halvir_rect* rect, halvir_window_delegate delegate, void* delegate_param,
   HWINDOW parent);
  int (*show_window)(HWINDOW hwnd, int show_mode); /* show_mode as ShowWindow's */
  int (*load_html)(HWINDOW hwnd, const uint8_t* html, uint32_t size, const char16_t* base_url);
  int (*load_file)(HWINDOW hwnd, const char16_t* url);
  /* The root element's attribute as UTF-8 into buf (at most *size bytes with the zero);
   * *size becomes the length. 0 when there is no root or no such attribute. */
  int (*root_attribute)(HWINDOW hwnd, const char* name, char* buf, uint32_t* size);
  intptr_t (*window_proc)(HWINDOW hwnd, unsigned message, uintptr_t wparam, intptr_t lparam);
  intptr_t (*window_proc_no_default)(HWINDOW hwnd, unsigned message, uintptr_t wparam, intptr_t lparam,
                                     int* handled);
  /* Paints the window now: the pending work first (posted events, timers), then the whole client
   * area; with an element, only when the element is in the window's document. */
  int (*render_window)(HWINDOW hwnd, HELEMENT element, int keep_content);

  /* Host callback: with a window, that window's; without one, the process-wide one that answers
   * requests made outside any window. */
  void (*set_callback)(HWINDOW hwnd, halvir_host_callback callback, void* param);

  /* Settings. */
  int (*set_option)(HWINDOW hwnd, uint32_t option, uintptr_t value);
  int (*set_master_css)(const uint8_t* utf8, uint32_t length);
  int (*append_master_css)(const uint8_t* utf8, uint32_t length);
  int (*setup_debug_output)(HWINDOW hwnd, void* param, halvir_debug_output callback);

  /* Resource archives ("Hvr"); the host keeps the bytes alive until close. */
  HARCHIVE (*open_archive)(const uint8_t* bytes, uint32_t length);
  int (*get_archive_item)(HARCHIVE archive, const char16_t* path, const uint8_t** bytes, uint32_t* length);
  int (*close_archive)(HARCHIVE archive);

  /* Script names. */
  uint32_t (*make_atom)(const char* name);

  /* The application: quit, run the message loop, start with arguments. */
  int (*app_exec)(uint32_t command, intptr_t param, const char* const* argv);

  const halvir_request_api* (*request_api)(void);
  const halvir_graphics_api* (*graphics_api)(void);

  /* Media variables from a JSON object (UTF-8): with a window, merged into that window's variables
   * and its media queries re-evaluated; without one, the process-wide variables every new window
   * starts from ("lang" and "country" given together also set the engine's language). 0 for text
   * that is not a JSON object. */
  int (*set_media_vars)(HWINDOW hwnd, const char* json);
  /* A comma-separated list of names that become true media variables of the window, which first
   * loses all its variables. */
  int (*set_media_type)(HWINDOW hwnd, const char* names);

  /* Events. The root element of a window's document, or null. */
  HELEMENT (*root_element)(HWINDOW hwnd);
  /* Queues a behavior event (code, reason) for the element and its source (null: the element);
   * any thread. 0 when the element is not in a window's document. */
  int (*post_event)(HELEMENT target, uint32_t code, HELEMENT source, uintptr_t reason);
  /* Input delivered as the window's own input is (on the window's thread); *handled tells whether
   * a handler took it. 0 when the window or the target is not the window's. */
  int (*send_key_event)(HWINDOW hwnd, const halvir_key_event* event, int* handled);
  int (*send_mouse_event)(HWINDOW hwnd, const halvir_mouse_event* event, int* handled);

  /* Rendering. Draws the window's view at the size of a host's Direct2D render target (an
   * ID2D1RenderTarget*), between the host's BeginDraw and EndDraw. */
  int (*render_on_d2d_target)(HWINDOW hwnd, void* render_target);

  /* Popups. Shows an element of a window's document in a popup window of its own, placed by the
   * placement word: bits 16 to 19 the popup's point (1 to 9 as on a numeric keypad, 7 the top-left
   * corner) put on the anchor's point in the low bits; with 15 there, the popup's point in the low
   * bits goes on (x, y), client coordinates of the window; with 0 the low bits are a placement mode
   * (2 below the anchor, 18 below or else above it, 22 right of it or else left of it). Runs on the
   * window's thread; an element shown already is placed again. 0 when nothing was shown. */
  int (*show_popup)(HELEMENT popup, HELEMENT anchor, uint32_t placement, int x, int y);
  /* Closes the popup that shows the element (and the popups anchored in it); 0 when none did. */
  int (*hide_popup)(HELEMENT popup);
} halvir_host_api;

/* The host table; the same pointer on every call. */
const halvir_host_api* HalvirAPI(void);

#ifdef __cplusplus
}
#endif

#endif /* HALVIR_H */
