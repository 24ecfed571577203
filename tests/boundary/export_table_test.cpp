// SPDX-License-Identifier: MIT
// The export table of the built DLL, read from the file, against the table
// written out below: the independent statement of what the DLL exports. And
// the comparison shown to catch the faults it is there for, each for the
// right reason.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "checker/export_table_check.h"
#include "checker/pe_file.h"
#include "host/plugin_exports.h"
#include "host/windows_api.h"
#include "util/module_file.h"

namespace jek::check {
namespace {

// Name, ordinal and bytes of arguments removed, of every export.
const std::vector<host::ExportSlot> kExpected = {
    {"JEK_PL_Time", 1, 0},    {"JEK_PL_PlayLitsInfo", 2, 20}, {"JEK_PL_DllInfo", 3, 4},
    {"JEK_PL_OutSave", 4, 4}, {"JEK_PL_InSave", 5, 16},       {"JEK_PL_Ext", 6, 8},
    {"JEK_PL_About", 7, 4},   {"JEK_PL_Count", 8, 0},         {"JEK_PL_ExtInfo", 9, 8},
    {"JEK_PL_Info", 10, 4},   {"JEK_PL_Clear", 11, 4},        {"JEK_PL_Out_2", 12, 4},
    {"JEK_PL_Out_1", 13, 4},  {"JEK_PL_In", 14, 20},
};

std::filesystem::path ProgramFolder() {
  return std::filesystem::path(util::ModuleFileName(nullptr)).parent_path();
}

PeExports ExportsOf(const std::string& file) {
  return ReadExports(ReadFileBytes(ProgramFolder() / file));
}

// What CompareExports recorded, one difference a line.
std::string Differences(const CheckContext& c) {
  std::string text;
  for (const std::string& failure : c.Failures()) text += failure + "\n";
  return text;
}

TEST(ExportTable, TheDllExportsExactlyTheListedNamesWithTheirOrdinals) {
  CheckContext c("JEK_PL_M3U.dll", nullptr);
  EXPECT_TRUE(CompareExports(c, ExportsOf("JEK_PL_M3U.dll"), kExpected)) << Differences(c);
}

TEST(ExportTable, EveryEntryOfTheAddressTableIsAFunctionOfTheDll) {
  const PeExports exports = ExportsOf("JEK_PL_M3U.dll");
  ASSERT_EQ(exports.functions.size(), kExpected.size());
  for (std::size_t i = 0; i < exports.functions.size(); ++i) {
    const uint32_t rva = exports.functions[i];
    const uint32_t ordinal = exports.ordinal_base + static_cast<uint32_t>(i);
    EXPECT_NE(rva, 0u) << "ordinal " << ordinal << " is an empty slot";
    EXPECT_FALSE(rva >= exports.directory_rva &&
                 rva - exports.directory_rva < exports.directory_size)
        << "ordinal " << ordinal << " is a forwarder";
  }
  for (const PeExport& e : exports.named) {
    EXPECT_TRUE(e.name.find('@') == std::string::npos && !e.name.starts_with('_'))
        << "decorated name " << e.name;
  }
}

// The host calls each export with the bytes of arguments listed here: the
// host's table is made from the same list as the .def file, whose symbols fail
// the link when a function takes other bytes.
TEST(ExportTable, TheHostsTableIsTheListedTable) {
  ASSERT_EQ(host::kExportTable.size(), kExpected.size());
  for (std::size_t i = 0; i < kExpected.size(); ++i) {
    EXPECT_STREQ(host::kExportTable[i].name, kExpected[i].name) << "entry " << i;
    EXPECT_EQ(host::kExportTable[i].ordinal, kExpected[i].ordinal) << kExpected[i].name;
    EXPECT_EQ(host::kExportTable[i].argument_bytes, kExpected[i].argument_bytes)
        << kExpected[i].name;
  }
}

struct Fault {
  const char* label;
  const char* dll;
  // The expected table, changed from kExpected.
  std::function<std::vector<host::ExportSlot>()> expected;
  // What one of the recorded differences must say.
  std::string says;
};

void PrintTo(const Fault& fault, std::ostream* out) { *out << fault.label; }

std::vector<host::ExportSlot> Changed(
    const std::function<void(std::vector<host::ExportSlot>&)>& change) {
  std::vector<host::ExportSlot> table = kExpected;
  change(table);
  return table;
}

const Fault kFaults[] = {
    // A .def file together with dllexport exports the decorated names too.
    {"decorated_names", "decorated_exports.dll",
     [] {
       return std::vector<host::ExportSlot>{{"JEK_PL_Time", 1, 0}, {"JEK_PL_Clear", 2, 4}};
     },
     "[X1] an export that does not belong: \"JEK_PL_Time@0\" (ordinal"},
    {"wrong_ordinal", "JEK_PL_M3U.dll",
     [] { return Changed([](auto& table) { table[0].ordinal = 2; }); },
     "[X1] JEK_PL_Time's ordinal: 1 where 2 was due"},
    {"extra_export", "JEK_PL_M3U.dll",
     [] { return Changed([](auto& table) { table.pop_back(); }); },
     "[X1] an export that does not belong: \"JEK_PL_In\" (ordinal 14)"},
};

class ExportCheckCatches : public ::testing::TestWithParam<Fault> {};

TEST_P(ExportCheckCatches, TheFaultAndSaysWhatDiffered) {
  const Fault& fault = GetParam();
  CheckContext c(fault.dll, nullptr);
  EXPECT_FALSE(CompareExports(c, ExportsOf(fault.dll), fault.expected()));
  EXPECT_NE(Differences(c).find(fault.says), std::string::npos) << Differences(c);
}

INSTANTIATE_TEST_SUITE_P(Faults, ExportCheckCatches, ::testing::ValuesIn(kFaults),
                         [](const auto& param_info) {
                           return std::string(param_info.param.label);
                         });

}  // namespace
}  // namespace jek::check
