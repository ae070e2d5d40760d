/*
 * Derives each name form from the system's host name and copies it out as UTF-16. The first dot
 * splits the host name into label and domain; the buffer is handled in one place, with the caller
 * choosing the error for a short one.
 */
#include "sys/kernel/sysinfo.h"

#include <unistd.h>

#include <string>

#include "sys/kernel/error.h"
#include "sys/nls/utf.h"

namespace {

std::string host_name() {
  char name[256] = {};
  // One byte is held back so the zeroed array stays terminated even if the name is cut.
  if (gethostname(name, sizeof name - 1) != 0) return std::string();
  return name;
}

std::string domain_name(const std::string& host) {
  size_t dot = host.find('.');
  // pc.lan gives lan; the system's domain is asked for only when there is no dot.
  if (dot != std::string::npos) return host.substr(dot + 1);
  char name[256] = {};
  if (getdomainname(name, sizeof name - 1) != 0) return std::string();
  std::string domain(name);
  // Linux reports an unset domain as (none).
  return domain == "(none)" ? std::string() : domain;
}

std::string netbios_name(const std::string& host) {
  // my-long-hostname-01.lan becomes MY-LONG-HOSTNAM, 15 characters.
  std::string name = host.substr(0, host.find('.')).substr(0, MAX_COMPUTERNAME_LENGTH);
  for (char& c : name)
    if (c >= 'a' && c <= 'z') c = char(c - 32);
  return name;
}

BOOL copy_name(const std::string& name, LPWSTR buffer, LPDWORD size, DWORD short_error) {
  if (!size) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::u16string wide = sys::to_utf16(name);
  // A null buffer asks for the size. A size equal to the length is short, as the terminator needs
  // a place: PC needs 3.
  if (!buffer || *size <= wide.size()) {
    *size = DWORD(wide.size() + 1);
    SetLastError(short_error);
    return FALSE;
  }
  wide.copy(buffer, wide.size());
  buffer[wide.size()] = 0;
  *size = DWORD(wide.size());
  return TRUE;
}

}  // namespace

BOOL WINAPI GetComputerNameW(LPWSTR buffer, LPDWORD size) {
  std::string host = host_name();
  if (host.empty()) {
    SetLastError(ERROR_GEN_FAILURE);
    return FALSE;
  }
  return copy_name(netbios_name(host), buffer, size, ERROR_BUFFER_OVERFLOW);
}

BOOL WINAPI GetComputerNameExW(COMPUTER_NAME_FORMAT format, LPWSTR buffer, LPDWORD size) {
  std::string host = host_name();
  if (host.empty()) {
    SetLastError(ERROR_GEN_FAILURE);
    return FALSE;
  }
  std::string label = host.substr(0, host.find('.'));
  std::string domain = domain_name(host);
  std::string name;
  switch (format) {
    case ComputerNameNetBIOS:
    case ComputerNamePhysicalNetBIOS:
      name = netbios_name(host);
      break;
    case ComputerNameDnsHostname:
    case ComputerNamePhysicalDnsHostname:
      name = label;
      break;
    case ComputerNameDnsDomain:
    case ComputerNamePhysicalDnsDomain:
      name = domain;
      break;
    case ComputerNameDnsFullyQualified:
    case ComputerNamePhysicalDnsFullyQualified:
      // Without a domain the label stands alone, with no trailing dot.
      name = domain.empty() ? label : label + "." + domain;
      break;
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
  }
  return copy_name(name, buffer, size, ERROR_MORE_DATA);
}
