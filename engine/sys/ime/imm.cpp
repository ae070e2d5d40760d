/*
 * Keeps the input method state of each window and serves both sides of it. compose and commit
 * write a window's context and then send it WM_IME messages; the window answers by reading the
 * text through the Imm calls. In the other direction, the window stores where it wants its
 * composition and candidate windows, and composition_window and candidate_window read that back.
 * All of it sits in one state behind one mutex that isn't recursive, so messages are sent only
 * after the lock is released.
 */
#include "sys/ime/imm.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "sys/user/message.h"
#include "sys/user/window.h"

namespace {

// One input context: the composition an input method is building and where the window wants its
// composition and candidate windows.
struct context {
  HWND owner = nullptr;
  bool composing = false;
  // At most one of the two holds text: composing clears the result, and finishing or cancelling
  // clears the composition.
  std::u16string composition, result;
  // One byte for each UTF-16 unit of the composition.
  std::vector<BYTE> attributes;
  int cursor = 0;
  COMPOSITIONFORM composition_form{};
  CANDIDATEFORM candidate_form{};
};

struct state {
  std::mutex lock;
  std::map<HWND, std::unique_ptr<context>> own;  // each window's own context
  std::map<HWND, HIMC> associated;               // windows given another context (or none)
  std::set<HKL> ime_layouts;
  HKL layout = reinterpret_cast<HKL>(uintptr_t(0x04090409));
};

state& imm_state() {
  // Never freed, so calls made while the process shuts down still find a working lock.
  static auto* s = new state();
  return *s;
}

HIMC handle_of(context* c) { return reinterpret_cast<HIMC>(c); }

// A context handle only counts when it is one of ours; anything else is refused.
context* find(HIMC h) {
  // Compares addresses and never follows h, so a stale or null handle is harmless here. The caller
  // must hold the lock, and the pointer is good only until it is released, since reset frees the
  // contexts.
  for (auto& [hwnd, c] : imm_state().own)
    if (handle_of(c.get()) == h) return c.get();
  return nullptr;
}

// Creates the context on first use; the caller holds the lock. It has its own allocation, so the
// handle stays the same as the map grows.
context& own_context(HWND hwnd) {
  auto& slot = imm_state().own[hwnd];
  if (!slot) {
    slot = std::make_unique<context>();
    slot->owner = hwnd;
  }
  return *slot;
}

// A size of 0 asks for the length in bytes. Otherwise what fits is copied, with no terminator: for
// "abc", size 0 returns 6, and size 4 copies two characters and returns 4.
LONG copy_out(const void* data, size_t bytes, void* buffer, DWORD size) {
  if (!size) return LONG(bytes);
  size_t n = std::min<size_t>(bytes, size);
  if (buffer && n) std::memcpy(buffer, data, n);
  return LONG(n);
}

}  // namespace

HIMC WINAPI ImmGetContext(HWND hwnd) {
  if (!IsWindow(hwnd)) return nullptr;
  std::lock_guard<std::mutex> g(imm_state().lock);
  auto a = imm_state().associated.find(hwnd);
  // An association wins even when it is null, which is how a window runs without an input method.
  if (a != imm_state().associated.end()) return a->second;
  return handle_of(&own_context(hwnd));
}

// Handles aren't counted, so there is nothing to give back; a context lives until reset.
BOOL WINAPI ImmReleaseContext(HWND, HIMC) { return TRUE; }

BOOL WINAPI ImmAssociateContextEx(HWND hwnd, HIMC context, DWORD flags) {
  if (!IsWindow(hwnd)) return FALSE;
  std::lock_guard<std::mutex> g(imm_state().lock);
  if (flags & IACE_DEFAULT) {
    // Dropping the entry brings back the window's own context, with its contents intact.
    imm_state().associated.erase(hwnd);
    return TRUE;
  }
  // Null is allowed and stored as "no context"; any other handle must be a known one.
  if (context && !find(context)) return FALSE;
  imm_state().associated[hwnd] = context;
  return TRUE;
}

LONG WINAPI ImmGetCompositionStringW(HIMC h, DWORD index, void* buffer, DWORD size) {
  std::lock_guard<std::mutex> g(imm_state().lock);
  context* c = find(h);
  if (!c) return IMM_ERROR_NODATA;
  switch (index) {
    case GCS_COMPSTR:
      return copy_out(c->composition.data(), c->composition.size() * sizeof(char16_t), buffer, size);
    case GCS_RESULTSTR:
      return copy_out(c->result.data(), c->result.size() * sizeof(char16_t), buffer, size);
    case GCS_COMPATTR:
      return copy_out(c->attributes.data(), c->attributes.size(), buffer, size);
    case GCS_CURSORPOS:
      // The position is the return value itself; the buffer isn't used.
      return c->cursor;
    default:
      return IMM_ERROR_NODATA;
  }
}

BOOL WINAPI ImmNotifyIME(HIMC h, DWORD action, DWORD index, DWORD) {
  HWND owner = nullptr;
  bool had_text = false;
  {
    std::lock_guard<std::mutex> g(imm_state().lock);
    context* c = find(h);
    if (!c || action != NI_COMPOSITIONSTR || (index != CPS_COMPLETE && index != CPS_CANCEL)) return FALSE;
    // With nothing being composed the request counts as done, and no message is sent.
    if (!c->composing) return TRUE;
    // Messages go to the window the context was made for, even if the handle was obtained through
    // another one.
    owner = c->owner;
    // Worked out before the composition is cleared. Completing turns the text into the result;
    // cancelling, or completing an empty text, leaves no result and sends only the end message.
    had_text = index == CPS_COMPLETE && !c->composition.empty();
    c->result = had_text ? c->composition : std::u16string();
    c->composition.clear();
    c->attributes.clear();
    c->cursor = 0;
    c->composing = false;
  }
  // The window hears of it as from an input method, with no lock held (it may call back).
  if (had_text) SendMessageW(owner, WM_IME_COMPOSITION, 0, LPARAM(GCS_RESULTSTR));
  SendMessageW(owner, WM_IME_ENDCOMPOSITION, 0, 0);
  return TRUE;
}

BOOL WINAPI ImmSetCompositionWindow(HIMC h, const COMPOSITIONFORM* form) {
  std::lock_guard<std::mutex> g(imm_state().lock);
  context* c = find(h);
  if (!c || !form) return FALSE;
  c->composition_form = *form;
  return TRUE;
}

BOOL WINAPI ImmSetCandidateWindow(HIMC h, const CANDIDATEFORM* form) {
  std::lock_guard<std::mutex> g(imm_state().lock);
  context* c = find(h);
  // Only indexes 0 to 3 are accepted.
  if (!c || !form || form->dwIndex >= 4) return FALSE;
  c->candidate_form = *form;
  return TRUE;
}

BOOL WINAPI ImmIsIME(HKL layout) {
  std::lock_guard<std::mutex> g(imm_state().lock);
  return imm_state().ime_layouts.count(layout) ? TRUE : FALSE;
}

// The thread argument is ignored: one layout holds for all threads.
HKL WINAPI GetKeyboardLayout(DWORD) {
  std::lock_guard<std::mutex> g(imm_state().lock);
  return imm_state().layout;
}

namespace sys::ime {

void switch_layout(HWND hwnd, HKL layout, bool has_ime) {
  {
    std::lock_guard<std::mutex> g(imm_state().lock);
    // Both the layout and its input method entry are stored before the message goes out, so a
    // handler that calls GetKeyboardLayout or ImmIsIME sees the new ones.
    imm_state().layout = layout;
    if (has_ime)
      imm_state().ime_layouts.insert(layout);
    else
      imm_state().ime_layouts.erase(layout);
  }
  SendMessageW(hwnd, WM_INPUTLANGCHANGE, 0, LPARAM(reinterpret_cast<uintptr_t>(layout)));
}

void compose(HWND hwnd, const std::u16string& text, int cursor, int target_start, int target_end) {
  if (!IsWindow(hwnd)) return;
  bool starting = false;
  {
    std::lock_guard<std::mutex> g(imm_state().lock);
    context& c = own_context(hwnd);
    // Read before the flag is set, so the start message is sent only for the first of a run of
    // updates.
    starting = !c.composing;
    c.composing = true;
    c.composition = text;
    c.result.clear();
    c.cursor = cursor;
    c.attributes.assign(text.size(), ATTR_INPUT);
    // The target range excludes its end and is cut to the text: with five characters, 3 to 9 marks
    // 3 and 4, and -1 to -1 marks none.
    for (int i = std::max(0, target_start); i < target_end && i < int(text.size()); ++i)
      c.attributes[size_t(i)] = ATTR_TARGET_CONVERTED;
  }
  if (starting) SendMessageW(hwnd, WM_IME_STARTCOMPOSITION, 0, 0);
  // The message carries the last UTF-16 unit, or 0 when the text has become empty.
  WPARAM last = text.empty() ? 0 : WPARAM(text.back());
  SendMessageW(hwnd, WM_IME_COMPOSITION, last, LPARAM(GCS_COMPSTR | GCS_COMPATTR | GCS_CURSORPOS));
}

void commit(HWND hwnd, const std::u16string& text) {
  if (!IsWindow(hwnd)) return;
  bool starting = false;
  {
    std::lock_guard<std::mutex> g(imm_state().lock);
    context& c = own_context(hwnd);
    // Text committed without a composition still gets a start message, so the window sees a full
    // start, result and end sequence.
    starting = !c.composing;
    c.composing = false;
    c.composition.clear();
    c.attributes.clear();
    c.cursor = 0;
    c.result = text;
  }
  if (starting) SendMessageW(hwnd, WM_IME_STARTCOMPOSITION, 0, 0);
  SendMessageW(hwnd, WM_IME_COMPOSITION, text.empty() ? 0 : WPARAM(text.back()), LPARAM(GCS_RESULTSTR));
  SendMessageW(hwnd, WM_IME_ENDCOMPOSITION, 0, 0);
}

COMPOSITIONFORM composition_window(HWND hwnd) {
  std::lock_guard<std::mutex> g(imm_state().lock);
  // Looks up without creating, so asking about an unknown window gives zeros and adds no context.
  // A context associated from another window isn't consulted.
  auto it = imm_state().own.find(hwnd);
  return it == imm_state().own.end() ? COMPOSITIONFORM{} : it->second->composition_form;
}

CANDIDATEFORM candidate_window(HWND hwnd) {
  std::lock_guard<std::mutex> g(imm_state().lock);
  auto it = imm_state().own.find(hwnd);
  return it == imm_state().own.end() ? CANDIDATEFORM{} : it->second->candidate_form;
}

std::u16string composition(HWND hwnd) {
  std::lock_guard<std::mutex> g(imm_state().lock);
  auto it = imm_state().own.find(hwnd);
  return it == imm_state().own.end() ? std::u16string() : it->second->composition;
}

void reset() {
  std::lock_guard<std::mutex> g(imm_state().lock);
  // Frees the contexts, so handles given out earlier stop being valid. Windows are sent no
  // message, even in mid-composition.
  imm_state().own.clear();
  imm_state().associated.clear();
  imm_state().ime_layouts.clear();
  imm_state().layout = reinterpret_cast<HKL>(uintptr_t(0x04090409));
}

}  // namespace sys::ime
