#include "host/plhost/console_output.h"

#include <string>

#include "host/windows_api.h"

namespace jek::plhost {
namespace {

void WriteBytes(HANDLE handle, std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD written = 0;
    const DWORD chunk = bytes.size() > 0x10000 ? 0x10000 : static_cast<DWORD>(bytes.size());
    if (!WriteFile(handle, bytes.data(), chunk, &written, nullptr) || written == 0) return;
    bytes.remove_prefix(written);
  }
}

void WriteText(DWORD which, std::string_view utf8) {
  HANDLE handle = GetStdHandle(which);
  DWORD mode = 0;
  if (GetConsoleMode(handle, &mode)) {
    const std::wstring wide = Widen(utf8, CP_UTF8);
    DWORD written = 0;
    WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
  } else {
    WriteBytes(handle, utf8);
  }
}

}  // namespace

std::wstring Widen(std::string_view bytes, uint32_t code_page) {
  if (bytes.empty()) return {};
  const int size = static_cast<int>(bytes.size());
  const int length = MultiByteToWideChar(code_page, 0, bytes.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(code_page, 0, bytes.data(), size, wide.data(), length);
  return wide;
}

std::string ToUtf8(std::string_view bytes, uint32_t code_page) {
  return WideToUtf8(Widen(bytes, code_page));
}

std::string WideToUtf8(const std::wstring& wide) {
  if (wide.empty()) return {};
  const int size = static_cast<int>(wide.size());
  const int length =
      WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, utf8.data(), length, nullptr, nullptr);
  return utf8;
}

void WriteOut(std::string_view utf8) { WriteText(STD_OUTPUT_HANDLE, utf8); }
void WriteErr(std::string_view utf8) { WriteText(STD_ERROR_HANDLE, utf8); }

void WriteData(std::string_view bytes) {
  HANDLE handle = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD mode = 0;
  if (GetConsoleMode(handle, &mode)) {
    WriteText(STD_OUTPUT_HANDLE, ToUtf8(bytes, CP_ACP));
  } else {
    WriteBytes(handle, bytes);
  }
}

}  // namespace jek::plhost
