// end-session.exe TITLE: ends the Windows session for the window titled TITLE as Windows
// does at logoff: WM_QUERYENDSESSION, then WM_ENDSESSION with the answer. Exits with 0
// when the window agreed to end, 1 when it refused, 2 when there is no such window.

#include <windows.h>

#include <cstdio>

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) {
    std::fputs("usage: end-session TITLE\n", stderr);
    return 2;
  }
  HWND window = ::FindWindowW(nullptr, argv[1]);
  if (window == nullptr) {
    std::fputs("end-session: no such window\n", stderr);
    return 2;
  }
  constexpr UINT kTimeoutMs = 20000;
  DWORD_PTR agreed = 0;
  ::SendMessageTimeoutW(window, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_NORMAL, kTimeoutMs,
                        &agreed);
  DWORD_PTR ignored = 0;
  ::SendMessageTimeoutW(window, WM_ENDSESSION, agreed != 0, ENDSESSION_LOGOFF, SMTO_NORMAL,
                        kTimeoutMs, &ignored);
  return agreed != 0 ? 0 : 1;
}
