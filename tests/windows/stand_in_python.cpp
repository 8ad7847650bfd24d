// A stand-in for python.exe on the Windows search path, for the tests of the Windows
// program: appends the arguments it was given, each on a line of its own in UTF-8 and
// then a line "--", to the file that ZEV_STAND_IN_LOG names; then sleeps for the
// milliseconds that ZEV_STAND_IN_SLEEP_MS gives, if any, and appends "slept"; and exits
// with the status that ZEV_STAND_IN_STATUS gives (0 when it is not set).

#include <windows.h>
// windows.h first: shellapi.h needs its types.
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string utf8_of(const wchar_t* text) {
  const int size = ::WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(size > 0 ? size : 1), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), size, nullptr, nullptr);
  out.resize(out.size() - 1);
  return out;
}

}  // namespace

int main() {
  int count = 0;
  wchar_t** arguments = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (const wchar_t* log = ::_wgetenv(L"ZEV_STAND_IN_LOG");
      log != nullptr && arguments != nullptr) {
    if (FILE* file = ::_wfopen(log, L"ab")) {
      for (int i = 1; i < count; ++i) {
        std::fprintf(file, "%s\n", utf8_of(arguments[i]).c_str());
      }
      std::fputs("--\n", file);
      std::fclose(file);
    }
  }
  if (const wchar_t* sleep = ::_wgetenv(L"ZEV_STAND_IN_SLEEP_MS"); sleep != nullptr) {
    ::Sleep(static_cast<DWORD>(::_wtoi(sleep)));
    if (const wchar_t* log = ::_wgetenv(L"ZEV_STAND_IN_LOG"); log != nullptr) {
      if (FILE* file = ::_wfopen(log, L"ab")) {
        std::fputs("slept\n", file);
        std::fclose(file);
      }
    }
  }
  const wchar_t* status = ::_wgetenv(L"ZEV_STAND_IN_STATUS");
  return status != nullptr ? ::_wtoi(status) : 0;
}
