// The WinInet family: internet sessions, connections and HTTP requests with their options, the
// response's headers and body, and the error dialog, over libcurl.
//
// What the layer does and leaves to its caller: it never follows redirects and never decodes
// content encodings (the body arrives as the server sent it); requests go out as HTTP/1.0 unless the
// version says otherwise. Calls block the calling thread. Closing a handle from any thread aborts
// the transfer of the handle and of the handles opened under it: a call blocked on it fails with
// ERROR_INTERNET_OPERATION_CANCELLED. A connection or request that hears nothing for the receive
// timeout fails with ERROR_INTERNET_TIMEOUT.
#pragma once

#include "sys/wintypes.h"

typedef void* HINTERNET;
typedef WORD INTERNET_PORT;

inline constexpr DWORD INTERNET_OPEN_TYPE_PRECONFIG = 0;
inline constexpr DWORD INTERNET_OPEN_TYPE_DIRECT = 1;
inline constexpr DWORD INTERNET_SERVICE_HTTP = 3;
inline constexpr INTERNET_PORT INTERNET_INVALID_PORT_NUMBER = 0;
inline constexpr INTERNET_PORT INTERNET_DEFAULT_HTTP_PORT = 80;
inline constexpr INTERNET_PORT INTERNET_DEFAULT_HTTPS_PORT = 443;

inline constexpr DWORD INTERNET_FLAG_RELOAD = 0x80000000;
inline constexpr DWORD INTERNET_FLAG_NO_CACHE_WRITE = 0x04000000;
inline constexpr DWORD INTERNET_FLAG_SECURE = 0x00800000;
inline constexpr DWORD INTERNET_FLAG_KEEP_CONNECTION = 0x00400000;
inline constexpr DWORD INTERNET_FLAG_NO_AUTO_REDIRECT = 0x00200000;
inline constexpr DWORD INTERNET_FLAG_PRAGMA_NOCACHE = 0x00000100;
inline constexpr DWORD INTERNET_FLAG_FORMS_SUBMIT = 0x00000040;

inline constexpr DWORD INTERNET_OPTION_CONNECT_TIMEOUT = 2;
inline constexpr DWORD INTERNET_OPTION_RECEIVE_TIMEOUT = 6;
inline constexpr DWORD INTERNET_OPTION_SECURITY_FLAGS = 31;
inline constexpr DWORD INTERNET_OPTION_HTTP_DECODING = 65;
inline constexpr DWORD INTERNET_OPTION_PER_CONNECTION_OPTION = 75;

inline constexpr DWORD SECURITY_FLAG_IGNORE_UNKNOWN_CA = 0x00000100;

// Per-connection options (the proxy of the session).
inline constexpr DWORD INTERNET_PER_CONN_FLAGS = 1;
inline constexpr DWORD INTERNET_PER_CONN_PROXY_SERVER = 2;
inline constexpr DWORD INTERNET_PER_CONN_PROXY_BYPASS = 3;
inline constexpr DWORD PROXY_TYPE_DIRECT = 0x00000001;
inline constexpr DWORD PROXY_TYPE_PROXY = 0x00000002;
inline constexpr DWORD PROXY_TYPE_AUTO_PROXY_URL = 0x00000004;
inline constexpr DWORD PROXY_TYPE_AUTO_DETECT = 0x00000008;

struct INTERNET_PER_CONN_OPTIONW {
  DWORD dwOption;
  union {
    DWORD dwValue;
    LPWSTR pszValue;
  } Value;
};
struct INTERNET_PER_CONN_OPTION_LISTW {
  DWORD dwSize;
  LPWSTR pszConnection;  // null: the default connection
  DWORD dwOptionCount;
  DWORD dwOptionError;
  INTERNET_PER_CONN_OPTIONW* pOptions;
};

// Query levels, and the flag that asks for a number.
inline constexpr DWORD HTTP_QUERY_CONTENT_TYPE = 1;
inline constexpr DWORD HTTP_QUERY_CONTENT_LENGTH = 5;
inline constexpr DWORD HTTP_QUERY_STATUS_CODE = 19;
inline constexpr DWORD HTTP_QUERY_STATUS_TEXT = 20;
inline constexpr DWORD HTTP_QUERY_RAW_HEADERS_CRLF = 22;
inline constexpr DWORD HTTP_QUERY_CONTENT_ENCODING = 29;
inline constexpr DWORD HTTP_QUERY_LOCATION = 33;
inline constexpr DWORD HTTP_QUERY_FLAG_NUMBER = 0x20000000;

// Error dialog flags and the dialog's answers.
inline constexpr DWORD FLAGS_ERROR_UI_FILTER_FOR_ERRORS = 0x01;
inline constexpr DWORD FLAGS_ERROR_UI_FLAGS_CHANGE_OPTIONS = 0x02;
inline constexpr DWORD FLAGS_ERROR_UI_FLAGS_GENERATE_DATA = 0x04;

// WinInet's error numbers.
inline constexpr DWORD INTERNET_ERROR_BASE = 12000;
inline constexpr DWORD ERROR_INTERNET_TIMEOUT = 12002;
inline constexpr DWORD ERROR_INTERNET_INTERNAL_ERROR = 12004;
inline constexpr DWORD ERROR_INTERNET_INVALID_URL = 12005;
inline constexpr DWORD ERROR_INTERNET_NAME_NOT_RESOLVED = 12007;
inline constexpr DWORD ERROR_INTERNET_INVALID_OPTION = 12009;
inline constexpr DWORD ERROR_INTERNET_OPERATION_CANCELLED = 12017;
inline constexpr DWORD ERROR_INTERNET_INCORRECT_HANDLE_TYPE = 12018;
inline constexpr DWORD ERROR_INTERNET_INCORRECT_HANDLE_STATE = 12019;
inline constexpr DWORD ERROR_INTERNET_CANNOT_CONNECT = 12029;
inline constexpr DWORD ERROR_INTERNET_CONNECTION_ABORTED = 12030;
inline constexpr DWORD ERROR_INTERNET_CONNECTION_RESET = 12031;
inline constexpr DWORD ERROR_INTERNET_SEC_CERT_DATE_INVALID = 12037;
inline constexpr DWORD ERROR_INTERNET_SEC_CERT_CN_INVALID = 12038;
inline constexpr DWORD ERROR_INTERNET_INVALID_CA = 12045;
inline constexpr DWORD ERROR_HTTP_HEADER_NOT_FOUND = 12150;
inline constexpr DWORD ERROR_HTTP_INVALID_SERVER_RESPONSE = 12152;
inline constexpr DWORD ERROR_INTERNET_SECURITY_CHANNEL_ERROR = 12157;

HINTERNET WINAPI InternetOpenA(LPCSTR agent, DWORD access_type, LPCSTR proxy, LPCSTR proxy_bypass, DWORD flags);
HINTERNET WINAPI InternetConnectA(HINTERNET internet, LPCSTR server, INTERNET_PORT port, LPCSTR user_name,
                                  LPCSTR password, DWORD service, DWORD flags, DWORD_PTR context);
HINTERNET WINAPI HttpOpenRequestA(HINTERNET connection, LPCSTR verb, LPCSTR object_name, LPCSTR version,
                                  LPCSTR referrer, LPCSTR* accept_types, DWORD flags, DWORD_PTR context);
// Sends the request and waits for the response's headers. The header block is CR LF separated
// "name: value" lines; a length of (DWORD)-1 reads it up to its NUL.
BOOL WINAPI HttpSendRequestA(HINTERNET request, LPCSTR headers, DWORD headers_length, LPVOID optional,
                             DWORD optional_length);
BOOL WINAPI HttpQueryInfoA(HINTERNET request, DWORD info_level, LPVOID buffer, LPDWORD buffer_length, LPDWORD index);
// Zero bytes read with TRUE is the end of the body.
BOOL WINAPI InternetReadFile(HINTERNET file, LPVOID buffer, DWORD to_read, LPDWORD read);
BOOL WINAPI InternetCloseHandle(HINTERNET handle);
BOOL WINAPI InternetSetOptionA(HINTERNET handle, DWORD option, LPVOID buffer, DWORD length);
BOOL WINAPI InternetSetOptionW(HINTERNET handle, DWORD option, LPVOID buffer, DWORD length);
BOOL WINAPI InternetQueryOptionA(HINTERNET handle, DWORD option, LPVOID buffer, LPDWORD length);
// Asks the user about a request's error. With FLAGS_ERROR_UI_FLAGS_CHANGE_OPTIONS an accepted
// ERROR_INTERNET_INVALID_CA makes the request ignore the unknown authority on its next send.
// ERROR_CANCELLED when the user refused, or when no dialog provider is installed.
DWORD WINAPI InternetErrorDlg(HWND window, HINTERNET request, DWORD error, DWORD flags, LPVOID* data);

namespace mswin::inet {

// The user interface of InternetErrorDlg: answers ERROR_SUCCESS when the user accepts the risk,
// ERROR_CANCELLED otherwise. Installed by the windowing layer or a test; none by default.
using error_dialog_provider = DWORD (*)(HWND window, DWORD error);
void install_error_dialog_provider(error_dialog_provider provider);

// The receive timeout new sessions start with, in milliseconds.
inline constexpr DWORD DEFAULT_RECEIVE_TIMEOUT_MS = 30000;

}  // namespace mswin::inet
