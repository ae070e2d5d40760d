/*
 * Allocates strings as one heap block of byte count, characters and terminator, and hands out a
 * pointer to the characters. Freeing and measuring step back four bytes from that pointer, so they
 * work only on strings made here.
 */
#include "sys/ole/bstr.h"

#include <cstdlib>
#include <cstring>
#include <string>

BSTR WINAPI SysAllocStringLen(const WCHAR* text, UINT length) {
  // Keeps the byte count, with prefix and terminator, within 32 bits.
  if (length > (UINT32_MAX - 8) / sizeof(WCHAR)) return nullptr;
  auto* block = static_cast<uint8_t*>(std::malloc(sizeof(uint32_t) + (size_t(length) + 1) * sizeof(WCHAR)));
  if (!block) return nullptr;
  // The terminator isn't counted: three characters store 6 in a 12-byte block.
  uint32_t bytes = uint32_t(length * sizeof(WCHAR));
  std::memcpy(block, &bytes, sizeof bytes);
  auto* chars = reinterpret_cast<WCHAR*>(block + sizeof(uint32_t));
  if (text)
    std::memcpy(chars, text, length * sizeof(WCHAR));
  else
    std::memset(chars, 0, length * sizeof(WCHAR));
  chars[length] = 0;
  return chars;
}

BSTR WINAPI SysAllocString(const WCHAR* text) {
  if (!text) return nullptr;
  return SysAllocStringLen(text, UINT(std::char_traits<char16_t>::length(text)));
}

void WINAPI SysFreeString(BSTR text) {
  if (text) std::free(reinterpret_cast<uint8_t*>(text) - sizeof(uint32_t));
}

UINT WINAPI SysStringLen(BSTR text) {
  if (!text) return 0;
  uint32_t bytes;
  std::memcpy(&bytes, reinterpret_cast<uint8_t*>(text) - sizeof(uint32_t), sizeof bytes);
  return bytes / sizeof(WCHAR);
}
