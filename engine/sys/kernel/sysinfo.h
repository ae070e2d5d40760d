// The computer's names, from the host name.
#pragma once

#include "sys/wintypes.h"

inline constexpr DWORD MAX_COMPUTERNAME_LENGTH = 15;

enum COMPUTER_NAME_FORMAT {
  ComputerNameNetBIOS,
  ComputerNameDnsHostname,
  ComputerNameDnsDomain,
  ComputerNameDnsFullyQualified,
  ComputerNamePhysicalNetBIOS,
  ComputerNamePhysicalDnsHostname,
  ComputerNamePhysicalDnsDomain,
  ComputerNamePhysicalDnsFullyQualified,
};

// The NetBIOS name: the host name's first label in upper case, at most 15 characters. *size is
// the buffer's size in; the length out, or the size needed with ERROR_BUFFER_OVERFLOW.
BOOL WINAPI GetComputerNameW(LPWSTR buffer, LPDWORD size);
// As above, but ERROR_MORE_DATA when the buffer is short. The DNS domain is what follows the
// host name's first dot, else the NIS domain when one is set.
BOOL WINAPI GetComputerNameExW(COMPUTER_NAME_FORMAT format, LPWSTR buffer, LPDWORD size);
