/*
 * Fills a GUID from getrandom and then overwrites the bits that mark its version and variant.
 */
#include "sys/kernel/guid.h"

#include <sys/random.h>

#include <cerrno>
#include <cstring>

#include "sys/fail.h"
#include "sys/kernel/error.h"

HRESULT WINAPI CoCreateGuid(GUID* guid) {
  if (!guid) return E_POINTER;
  if (sys::injected_failure("CoCreateGuid")) return HRESULT_FROM_WIN32(GetLastError());
  unsigned char bytes[sizeof(GUID)];
  size_t got = 0;
  while (got < sizeof bytes) {
    // A call may deliver fewer bytes than asked, so the loop continues from what it has.
    ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      DWORD error = sys::error_from_errno(errno);
      SetLastError(error);
      return HRESULT_FROM_WIN32(error);
    }
    got += size_t(n);
  }
  std::memcpy(guid, bytes, sizeof bytes);
  // For example, 0xABCD becomes 0x4BCD, and below 0xFF becomes 0xBF.
  guid->Data3 = WORD((guid->Data3 & 0x0FFF) | 0x4000);    // version 4: random
  guid->Data4[0] = BYTE((guid->Data4[0] & 0x3F) | 0x80);  // RFC 4122 variant
  return S_OK;
}
