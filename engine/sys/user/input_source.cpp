/*
 * Classifies the calling thread's current message as keyboard, mouse or neither by its number
 * alone, and reports a hardware origin for the two kinds it recognises.
 */
#include "sys/user/input.h"
#include "sys/user/window_manager.h"

BOOL WINAPI GetCurrentInputMessageSource(INPUT_MESSAGE_SOURCE* source) {
  if (!source) return FALSE;
  UINT m = sys::user::current_thread().current.message;
  bool keyboard = m >= WM_KEYDOWN && m <= WM_UNICHAR;
  bool mouse = (m >= WM_MOUSEMOVE && m <= 0x020E) || (m >= WM_NCMOUSEMOVE && m <= 0x00AD);
  source->deviceType = keyboard ? IMDT_KEYBOARD : mouse ? IMDT_MOUSE : IMDT_UNAVAILABLE;
  source->originId = keyboard || mouse ? IMO_HARDWARE : IMO_UNAVAILABLE;
  return TRUE;
}
