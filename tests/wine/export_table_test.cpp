// The plug-in's export table as the PE image holds it, and each export
// called by name with its own argument count leaving the stack where it was.
#include <map>
#include <string>

#include "host/stdcall_call.h"
#include "host/windows_api.h"
#include "tests/wine/wine_test_support.h"

namespace jek::wine_test {
namespace {

struct ExportCase {
  const char* name;
  uint16_t ordinal;
  uint32_t slots;  // 32-bit argument slots it removes
};

constexpr ExportCase kExports[] = {
    {"JEK_PL_Time", 1, 0},    {"JEK_PL_PlayLitsInfo", 2, 5}, {"JEK_PL_DllInfo", 3, 1},
    {"JEK_PL_OutSave", 4, 1}, {"JEK_PL_InSave", 5, 4},       {"JEK_PL_Ext", 6, 2},
    {"JEK_PL_About", 7, 1},   {"JEK_PL_Count", 8, 0},        {"JEK_PL_ExtInfo", 9, 2},
    {"JEK_PL_Info", 10, 1},   {"JEK_PL_Clear", 11, 1},       {"JEK_PL_Out_2", 12, 1},
    {"JEK_PL_Out_1", 13, 1},  {"JEK_PL_In", 14, 5},
};

// name -> ordinal, read from the export directory of the loaded image.
std::map<std::string, uint16_t> NamedExports(HMODULE module, DWORD* function_count) {
  const auto* base = reinterpret_cast<const uint8_t*>(module);
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& directory =
      nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
  const auto* exports =
      reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + directory.VirtualAddress);
  const auto* names = reinterpret_cast<const DWORD*>(base + exports->AddressOfNames);
  const auto* ordinals = reinterpret_cast<const WORD*>(base + exports->AddressOfNameOrdinals);
  std::map<std::string, uint16_t> table;
  for (DWORD i = 0; i < exports->NumberOfNames; ++i) {
    table[reinterpret_cast<const char*>(base + names[i])] =
        static_cast<uint16_t>(ordinals[i] + exports->Base);
  }
  *function_count = exports->NumberOfFunctions;
  return table;
}

using ExportTableTest = CountingPluginTest;

TEST_F(ExportTableTest, HoldsExactlyTheFourteenNamesUndecoratedWithTheirOrdinals) {
  DWORD function_count = 0;
  const auto table = NamedExports(plugin().Module(), &function_count);
  std::map<std::string, uint16_t> expected;
  for (const ExportCase& e : kExports) expected[e.name] = e.ordinal;
  EXPECT_EQ(table, expected);
  EXPECT_EQ(function_count, 14u) << "an export without a name, or a gap in the ordinals";
}

TEST_F(ExportTableTest, ResolvesByOrdinalToTheSameFunctionAsByName) {
  for (const ExportCase& e : kExports) {
    FARPROC by_name = GetProcAddress(plugin().Module(), e.name);
    FARPROC by_ordinal = GetProcAddress(plugin().Module(), MAKEINTRESOURCEA(e.ordinal));
    ASSERT_NE(by_name, nullptr) << e.name;
    EXPECT_EQ(by_name, by_ordinal) << e.name;
  }
}

// Arguments that are valid for every export: out texts point at a null
// variable, texts are records, numbers are 1.
TEST_F(ExportTableTest, EveryExportRemovesExactlyItsArgumentsAndKeepsCalleeSavedRegisters) {
  host::HostText out = Var();
  host::HostText line = Text("C:\\Music\\a.mp3");
  for (const ExportCase& e : kExports) {
    const auto* const function =
        reinterpret_cast<const void*>(GetProcAddress(plugin().Module(), e.name));
    const std::string name = e.name;
    uint32_t args[5] = {0, 1, 1, 1, 1};
    if (name == "JEK_PL_In") {
      args[1] = reinterpret_cast<uintptr_t>(line.Get());
      args[2] = reinterpret_cast<uintptr_t>(ext_.Get());
    } else if (name == "JEK_PL_InSave") {
      args[1] = args[2] = reinterpret_cast<uintptr_t>(line.Get());
      args[3] = reinterpret_cast<uintptr_t>(ext_.Get());
    } else if (name == "JEK_PL_PlayLitsInfo") {
      args[4] = 0;
    } else if (e.slots >= 1 && name != "JEK_PL_Clear") {
      args[0] = reinterpret_cast<uintptr_t>(out.Var());
    }
    const host::StdcallOutcome outcome = host::CallStdcall(function, args, e.slots);
    EXPECT_EQ(outcome.stack_left, 0) << e.name;
    EXPECT_FALSE(outcome.registers_changed) << e.name;
  }
}

TEST_F(ExportTableTest, TheStackCheckSeesAWrongArgumentCount) {
  const auto* const clear =
      reinterpret_cast<const void*>(GetProcAddress(plugin().Module(), "JEK_PL_Clear"));
  const uint32_t args[2] = {0, 0};
  // Pushing two slots where the function removes one leaves four bytes.
  EXPECT_EQ(host::CallStdcall(clear, args, 2).stack_left, 4);
}

}  // namespace
}  // namespace jek::wine_test
