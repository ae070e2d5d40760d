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
inline constexpr DWORD EVENT_OBJECT_FOCUS = 0x8005;
inline constexpr DWORD EVENT_OBJECT_VALUECHANGE = 0x800E;
inline constexpr LONG CHILDID_SELF = 0;

void WINAPI NotifyWinEvent(DWORD event, HWND hwnd, LONG object_id, LONG child_id);
// Hooks events from event_min to event_max of every process and thread (0) or of the given ones;
// the module argument and the flags are accepted as they are (calls are always out of context).
HWINEVENTHOOK WINAPI SetWinEventHook(DWORD event_min, DWORD event_max, HMODULE module, WINEVENTPROC proc,
                                     DWORD process_id, DWORD thread_id, DWORD flags);
BOOL WINAPI UnhookWinEvent(HWINEVENTHOOK hook);
