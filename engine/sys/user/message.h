// Message queues: one per thread, made on first use. Posting works from any thread and wakes the
// receiver; sending to another thread's window waits for the answer while the sender keeps
// answering messages sent to it, so two threads sending to each other do not deadlock. GetMessageW
// and PeekMessageW hand out sent messages, then posted ones, the quit message, WM_PAINT and last
// WM_TIMER, as Windows does; WH_GETMESSAGE hooks see each message before it is returned.
#pragma once

#include "sys/user/user_types.h"

inline constexpr UINT PM_NOREMOVE = 0x0000;
inline constexpr UINT PM_REMOVE = 0x0001;
inline constexpr UINT PM_NOYIELD = 0x0002;
inline constexpr int WH_MSGFILTER = -1;
inline constexpr int WH_GETMESSAGE = 3;
inline constexpr int HC_ACTION = 0;
inline constexpr UINT USER_TIMER_MINIMUM = 0x0000000A;
inline constexpr UINT USER_TIMER_MAXIMUM = 0x7FFFFFFF;
inline constexpr DWORD ERROR_INVALID_WINDOW_HANDLE = 1400;
inline constexpr DWORD ERROR_ACCESS_DENIED_USER = 5;
inline constexpr DWORD ERROR_CLASS_ALREADY_EXISTS = 1410;
inline constexpr DWORD ERROR_CLASS_DOES_NOT_EXIST = 1411;
inline constexpr DWORD ERROR_CANNOT_FIND_WND_CLASS = 1407;
inline constexpr DWORD ERROR_INVALID_HOOK_HANDLE = 1404;

// 0 for WM_QUIT, -1 for an invalid window filter, else non-zero. Blocks until a message comes.
BOOL WINAPI GetMessageW(MSG* msg, HWND hwnd, UINT filter_min, UINT filter_max);
BOOL WINAPI PeekMessageW(MSG* msg, HWND hwnd, UINT filter_min, UINT filter_max, UINT remove);
// Waits (real time, at most `ms`, INFINITE for no limit) until the queue has something.
DWORD WINAPI MsgWaitForMessages(DWORD ms);
BOOL WINAPI PostMessageW(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
BOOL WINAPI PostThreadMessageW(DWORD thread_id, UINT message, WPARAM wparam, LPARAM lparam);
void WINAPI PostQuitMessage(int exit_code);
// 0 for a window that is gone (also when it goes while the sender waits).
LRESULT WINAPI SendMessageW(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
BOOL WINAPI TranslateMessage(const MSG* msg);
LRESULT WINAPI DispatchMessageW(const MSG* msg);
// Offers a message to the thread's WH_MSGFILTER hooks; TRUE when one of them took it.
BOOL WINAPI CallMsgFilterW(MSG* msg, int code);
LONG WINAPI GetMessageTime();
DWORD WINAPI GetMessagePos();
BOOL WINAPI GetInputState();
// Values from 0xC000 up, the same for names equal without regard to ASCII case; 0 for an empty name.
UINT WINAPI RegisterWindowMessageW(LPCWSTR name);

// Hooks of the calling thread (thread id 0 or the caller's); WH_GETMESSAGE and WH_MSGFILTER.
HHOOK WINAPI SetWindowsHookExW(int kind, HOOKPROC proc, HINSTANCE module, DWORD thread_id);
BOOL WINAPI UnhookWindowsHookEx(HHOOK hook);
LRESULT WINAPI CallNextHookEx(HHOOK hook, int code, WPARAM wparam, LPARAM lparam);

// Timers run from the layer's clock (sys/kernel/clock.h). A timer of a window is replaced by a new
// one of the same id; id 0 on no window makes a fresh id. A WM_TIMER with a procedure in lParam
// calls that procedure when it is one the thread set.
UINT_PTR WINAPI SetTimer(HWND hwnd, UINT_PTR id, UINT elapse_ms, TIMERPROC proc);
BOOL WINAPI KillTimer(HWND hwnd, UINT_PTR id);
