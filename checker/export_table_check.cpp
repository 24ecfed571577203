// SPDX-License-Identifier: MIT
// The export directory and the header, read from the file as it lies on disk.
#include "checker/export_table_check.h"

#include <map>
#include <span>
#include <string>

#include "checker/checks.h"
#include "checker/expected_exports.h"
#include "host/windows_api.h"

namespace jek::check {

// Holds the plug-in's file to a fixed interface, recording each difference in the context `c`.
// CheckExportTable parses the export directory from the file's bytes and gives it to
// CompareExports; only when that adds no failure does it load the plug-in and ask Windows for the
// same functions. CheckWindowsVersion needs just the header's version fields, so it loads nothing.
bool CompareExports(CheckContext& c, const PeExports& exports,
                    std::span<const host::ExportSlot> expected) {
  // `c` may already hold failures, so the result rests on the count's growth, not on an empty
  // list.
  const std::size_t failures_before = c.Failures().size();
  std::map<std::string, uint16_t> listed;
  for (const host::ExportSlot& slot : expected) listed[slot.name] = slot.ordinal;
  std::map<std::string, uint16_t> found;
  // A repeated name collapses to one entry here, keeping its last ordinal; the size comparison
  // below catches it.
  for (const PeExport& e : exports.named) found[e.name] = e.ordinal;

  // Names that do not belong first: a decorated name says most about a fault.
  for (const auto& [name, ordinal] : found) {
    c.Expect(Rule::X1, listed.contains(name),
             "an export that does not belong: " + ShownLiteral(name) + " (ordinal " +
                 std::to_string(ordinal) + ")");
  }
  for (const auto& [name, ordinal] : listed) {
    const auto it = found.find(name);
    // The ordinal is compared only for a name that was found, as `it` is otherwise the end
    // iterator.
    if (c.Expect(Rule::X1, it != found.end(), name + " is not exported")) {
      c.ExpectNumber(Rule::X1, it->second, ordinal, name + "'s ordinal");
    }
  }
  // With 15 names of which two are equal, `found` holds 14, and 15 against 14 is recorded.
  c.ExpectNumber(Rule::X1, exports.named.size(), found.size(), "names exported more than once");
  c.ExpectNumber(Rule::X1, exports.functions.size(), expected.size(),
                 "entries of the export address table (one without a name, or a gap)");
  return c.Failures().size() == failures_before;
}

void CheckExportTable(CheckContext& c) {
  if (!CompareExports(c, ReadExports(ReadFileBytes(c.PluginFile())), kExpectedExports)) return;

  // Windows' own lookup agrees: by ordinal the same function as by name.
  const host::Plugin plugin = c.Load();
  for (const host::ExportSlot& slot : kExpectedExports) {
    const FARPROC by_name = GetProcAddress(plugin.Module(), slot.name);
    const FARPROC by_ordinal = GetProcAddress(plugin.Module(), MAKEINTRESOURCEA(slot.ordinal));
    // Two failed lookups would both give null and compare equal, hence the null test.
    c.Expect(Rule::X1, by_name != nullptr && by_name == by_ordinal,
             std::string(slot.name) + " resolves by ordinal to another function than by name");
  }
}

void CheckWindowsVersion(CheckContext& c) {
  const PeVersions v = ReadVersions(ReadFileBytes(c.PluginFile()));
  const auto text = [](uint16_t major, uint16_t minor) {
    return std::to_string(major) + "." + std::to_string(minor);
  };
  c.ExpectText(Rule::F3, text(v.major_os, v.minor_os), "6.0", "the operating system version");
  c.ExpectText(Rule::F3, text(v.major_subsystem, v.minor_subsystem), "6.0",
               "the subsystem version");
}

}  // namespace jek::check
