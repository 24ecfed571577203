// The export directory and the header, read from the file as it lies on disk.
#include <map>
#include <string>

#include "host/check/checks.h"
#include "host/check/pe_file.h"
#include "host/plugin_exports.h"
#include "host/windows_api.h"

namespace jek::check {

void CheckExportTable(CheckContext& c) {
  const PeExports exports = ReadExports(ReadFileBytes(c.PluginFile()));
  std::map<std::string, uint16_t> expected;
  for (const host::ExportSlot& slot : host::kExportTable) expected[slot.name] = slot.ordinal;
  std::map<std::string, uint16_t> found;
  for (const PeExport& e : exports.named) found[e.name] = e.ordinal;

  // Names that do not belong first: a decorated name says most about a fault.
  for (const auto& [name, ordinal] : found) {
    c.Expect(expected.contains(name), "an export that does not belong: " + Quoted(name) +
                                          " (ordinal " + std::to_string(ordinal) + ")");
  }
  for (const auto& [name, ordinal] : expected) {
    const auto it = found.find(name);
    if (c.Expect(it != found.end(), name + " is not exported")) {
      c.ExpectNumber(it->second, ordinal, name + "'s ordinal");
    }
  }
  c.ExpectNumber(exports.named.size(), found.size(), "names exported more than once");
  c.ExpectNumber(exports.function_count, host::kExportTable.size(),
                 "entries of the export address table (one without a name, or a gap)");
  if (!c.Failures().empty()) return;

  // Windows' own lookup agrees: by ordinal the same function as by name.
  const host::Plugin plugin = c.Load();
  for (const host::ExportSlot& slot : host::kExportTable) {
    const FARPROC by_name = GetProcAddress(plugin.Module(), slot.name);
    const FARPROC by_ordinal = GetProcAddress(plugin.Module(), MAKEINTRESOURCEA(slot.ordinal));
    c.Expect(by_name != nullptr && by_name == by_ordinal,
             std::string(slot.name) + " resolves by ordinal to another function than by name");
  }
}

void CheckWindowsVersion(CheckContext& c) {
  const PeVersions v = ReadVersions(ReadFileBytes(c.PluginFile()));
  const auto text = [](uint16_t major, uint16_t minor) {
    return std::to_string(major) + "." + std::to_string(minor);
  };
  c.ExpectText(text(v.major_os, v.minor_os), "6.0", "the operating system version");
  c.ExpectText(text(v.major_subsystem, v.minor_subsystem), "6.0", "the subsystem version");
}

}  // namespace jek::check
