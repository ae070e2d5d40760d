// Accessibility events: what a window raises for assistive tools (focus moved, a value changed)
// and the hooks that listen to them. No accessibility bus is connected here, so in-process hooks
// are the listeners; each one is called at once, on the raising thread.
#pragma once

#include "sys/user/user_types.h"

struct HWINEVENTHOOK__;
typedef HWINEVENTHOOK__* HWINEVENTHOOK;
typedef void(CALLBACK* WINEVENTPROC)(HWINEVENTHOOK hook, DWORD event, HWND hwnd, LONG object_id, LONG child_id,
                                     DWORD event_thread, DWORD event_time);

inline constexpr DWORD WINEVENT_OUTOFCONTEXT = 0x0000;
inline constexpr DWORD EVENT_SYSTEM_MENUPOPUPSTART = 0x0006;
inline constexpr DWORD EVENT_SYSTEM_MENUPOPUPEND = 0x0007;
inline constexpr DWORD EVENT_OBJECT_SHOW = 0x8002;
inline constexpr DWORD EVENT_OBJECT_HIDE = 0x8003;
inline constexpr DWORD EVENT_OBJECT_FOCUS = 0x8005;
inline constexpr DWORD EVENT_OBJECT_STATECHANGE = 0x800A;
inline constexpr DWORD EVENT_OBJECT_VALUECHANGE = 0x800E;
inline constexpr DWORD EVENT_OBJECT_LIVEREGIONCHANGED = 0x8019;
inline constexpr LONG CHILDID_SELF = 0;

void WINAPI NotifyWinEvent(DWORD event, HWND hwnd, LONG object_id, LONG child_id);
// Hooks events from event_min to event_max of every process and thread (0) or of the given ones;
// the module argument and the flags are accepted as they are (calls are always out of context).
HWINEVENTHOOK WINAPI SetWinEventHook(DWORD event_min, DWORD event_max, HMODULE module, WINEVENTPROC proc,
                                     DWORD process_id, DWORD thread_id, DWORD flags);
BOOL WINAPI UnhookWinEvent(HWINEVENTHOOK hook);

#include <vector>

namespace sys {

// The accessibility event log: every NotifyWinEvent and every UI Automation event raised, in
// order, for tests to read. Automation events carry their event id in `event`, the window of a
// window's host provider in `hwnd`, and the node id of an element provider in `child_id`.
struct accessibility_event {
  bool automation;
  DWORD event;
  HWND hwnd;
  LONG object_id;
  LONG child_id;
};
std::vector<accessibility_event> accessibility_events();
void clear_accessibility_events();
void record_accessibility_event(const accessibility_event& e);

}  // namespace sys
