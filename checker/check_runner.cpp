// SPDX-License-Identifier: MIT
#include "checker/check_runner.h"

#include <filesystem>
#include <string>

#include "host/windows_api.h"
#include "util/module_file.h"
#include "util/text_codes.h"

namespace jek::check {
namespace {

// The build's version, project(VERSION).
std::string BuildVersion() {
  return std::to_string(JEK_CHECK_VERSION_MAJOR) + "." + std::to_string(JEK_CHECK_VERSION_MINOR) +
         "." + std::to_string(JEK_CHECK_VERSION_PATCH) + "." +
         std::to_string(JEK_CHECK_VERSION_TWEAK);
}

// The version Windows gives of itself. RtlGetVersion, unlike GetVersionExW,
// does not give a program without a manifest an older one.
std::string WindowsVersion() {
  using RtlGetVersion = LONG(WINAPI*)(OSVERSIONINFOW*);
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  if (ntdll == nullptr) return "Windows of an unknown version";
  OSVERSIONINFOW info{};
  info.dwOSVersionInfoSize = sizeof info;
  const auto get_version = reinterpret_cast<RtlGetVersion>(
      reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlGetVersion")));
  if (get_version == nullptr || get_version(&info) != 0) return "Windows of an unknown version";
  std::string text = "Windows " + std::to_string(info.dwMajorVersion) + "." +
                     std::to_string(info.dwMinorVersion) + "." + std::to_string(info.dwBuildNumber);
  // Wine's ntdll names its own version.
  using WineVersion = const char*(__cdecl*)();
  const auto wine = reinterpret_cast<WineVersion>(
      reinterpret_cast<void*>(GetProcAddress(ntdll, "wine_get_version")));
  if (wine != nullptr) text += ", Wine " + std::string(wine());
  return text;
}

}  // namespace

std::string CheckRunner() {
  const std::filesystem::path program(util::ModuleFileName(nullptr));
  return util::WideToUtf8(program.stem().wstring()) + " " + BuildVersion() + ", " +
         WindowsVersion();
}

}  // namespace jek::check
