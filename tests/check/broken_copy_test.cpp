// SPDX-License-Identifier: MIT
// The interface check on deliberately broken copies of the built plug-in:
// each copy must fail, and the line of the check that should catch the fault
// must say what differed.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "checker/pe_file.h"
#include "checker/rule.h"
#include "checker/run_checks.h"
#include "host/windows_api.h"
#include "util/module_file.h"

namespace jek::check {
namespace {

std::filesystem::path ProgramFolder() {
  return std::filesystem::path(util::ModuleFileName(nullptr)).parent_path();
}

std::filesystem::path BuiltPlugin() { return ProgramFolder() / "JEK_PL_M3U.dll"; }

const PeExport& ExportNamed(const PeExports& exports, const std::string& name) {
  const auto it = std::find_if(exports.named.begin(), exports.named.end(),
                               [&](const PeExport& e) { return e.name == name; });
  if (it == exports.named.end()) throw std::runtime_error("no export " + name);
  return *it;
}

void PutWord(std::vector<uint8_t>& bytes, uint32_t offset, uint32_t word) {
  for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<uint8_t>(word >> (8 * i));
}

// The offset of the only occurrence of `text` in `bytes`; fails the test
// when there is none or more than one.
std::size_t OnlyOccurrence(const std::vector<uint8_t>& bytes, std::string_view text) {
  std::vector<std::size_t> found;
  for (auto it = bytes.begin();
       (it = std::search(it, bytes.end(), text.begin(), text.end())) != bytes.end(); ++it) {
    found.push_back(static_cast<std::size_t>(it - bytes.begin()));
  }
  EXPECT_EQ(found.size(), 1u) << "occurrences of " << text;
  return found.empty() ? 0 : found.front();
}

struct BrokenCopy {
  const char* label;
  // Breaks the bytes of a copy of the plug-in.
  std::function<void(std::vector<uint8_t>&)> patch;
  // The checks that must fail, and only they (empty: any others may fail too).
  std::vector<std::string> only_failing;
  // The check that catches the fault, and what its line must say.
  std::string check;
  std::string says;
};

const BrokenCopy kCopies[] = {
    {"export_renamed",
     [](std::vector<uint8_t>& b) {
       const PeExport& e = ExportNamed(ReadExports(b), "JEK_PL_Time");
       b[e.name_file_offset + e.name.size() - 1] = 'f';  // JEK_PL_Timf, still last in order
     },
     {},
     "export-table",
     "[X1] an export that does not belong: \"JEK_PL_Timf\" (ordinal 1); [X1] JEK_PL_Time is not "
     "exported"},
    {"identity_text_changed",
     [](std::vector<uint8_t>& b) { b[OnlyOccurrence(b, "Winamp PlayList") + 14] = 'T'; },
     {"identity-texts"},
     "identity-texts",
     "[X12] JEK_PL_ExtInfo's description: \"Winamp PlayLisT\" where \"Winamp PlayList\" was due"},
    {"wrong_stack_cleanup",
     [](std::vector<uint8_t>& b) {
       // JEK_PL_Clear (one argument) made to run JEK_PL_Time's code (none).
       const PeExports exports = ReadExports(b);
       PutWord(b, ExportNamed(exports, "JEK_PL_Clear").function_file_offset,
               ExportNamed(exports, "JEK_PL_Time").function_rva);
     },
     {},
     "calling-convention",
     "[X2] JEK_PL_Clear: bytes of arguments left on the stack (negative: removed too many): 4 "
     "where 0 "
     "was due"},
};

// Names the case in test output (not its bytes).
void PrintTo(const BrokenCopy& copy, std::ostream* out) { *out << copy.label; }

// Whether every failure on the FAIL line `line` names a rule of docs/abi.md
// by its label: "FAIL name: [K4] ...; [S11] ...".
bool NamesItsRules(const std::string& line) {
  std::size_t open = line.find(": ");
  if (open == std::string::npos) return false;
  open += 2;
  for (int shown = 0; open != std::string::npos && shown < 3; ++shown) {
    const std::size_t close = line.find("] ", open);
    if (line.compare(open, 1, "[") != 0 || close == std::string::npos ||
        !RuleLabelled(line.substr(open + 1, close - open - 1))) {
      return false;
    }
    open = line.find("; [", close);
    if (open != std::string::npos) open += 2;
  }
  return true;
}

std::vector<std::string> FailingChecks(const std::string& report) {
  std::vector<std::string> failing;
  std::istringstream lines(report);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("FAIL ", 0) != 0) continue;
    failing.push_back(line.substr(5, line.find(':') - 5));
    EXPECT_TRUE(NamesItsRules(line)) << "a failure that names no rule: " << line;
  }
  return failing;
}

// The FAIL line of `check` in `report`; empty when there is none.
std::string FailLine(const std::string& report, const std::string& check) {
  FailingChecks(report);  // every FAIL line names its rules
  std::istringstream lines(report);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("FAIL " + check + ": ", 0) == 0) return line;
  }
  return "";
}

class BrokenCopyTest : public ::testing::TestWithParam<BrokenCopy> {};

TEST_P(BrokenCopyTest, FailsAndTheRightCheckSaysWhatDiffered) {
  const BrokenCopy& copy = GetParam();
  std::vector<uint8_t> bytes = ReadFileBytes(BuiltPlugin());
  copy.patch(bytes);
  const std::filesystem::path broken = ProgramFolder() / (std::string(copy.label) + ".dll");
  {
    std::ofstream out(broken, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good());
  }
  std::ostringstream report;
  EXPECT_EQ(RunChecks(broken, report), 1);
  const std::string text = report.str();
  EXPECT_NE(FailLine(text, copy.check).find(copy.says), std::string::npos) << text;
  if (!copy.only_failing.empty()) {
    EXPECT_EQ(FailingChecks(text), copy.only_failing) << text;
  }
  std::filesystem::remove(broken);
}

INSTANTIATE_TEST_SUITE_P(Copies, BrokenCopyTest, ::testing::ValuesIn(kCopies),
                         [](const auto& param_info) {
                           return std::string(param_info.param.label);
                         });

// A plug-in built to break one rule (tests/check/CMakeLists.txt) and what
// the check that proves the rule must say of it, on every run and on one core
// as on many.
struct RuleBreaker {
  const char* dll;
  std::string check;
  std::vector<std::string> says;  // each on the check's line
  // The checks that must fail, and only they (empty: any others may fail too).
  std::vector<std::string> only_failing;
};

const RuleBreaker kBreakers[] = {
    {"changes_ebx.dll", "calling-convention", {"[X3] JEK_PL_In did not keep EBX, ESI and EDI"}, {}},
    {"changes_esi.dll", "calling-convention", {"[X3] JEK_PL_In did not keep EBX, ESI and EDI"}, {}},
    {"changes_edi.dll", "calling-convention", {"[X3] JEK_PL_In did not keep EBX, ESI and EDI"}, {}},
    {"count_by_load_and_store.dll",
     "shared-records",
     {"[S8] JEK_PL_In of an info line changed the count of the line from 1 to 2 without the bus "
      "lock: "
      "the instruction at 0x",
      " (count_by_load_and_store.dll+0x", "), bytes 89 "},
     {}},
    {"count_by_add_without_lock.dll",
     "shared-records",
     {"[S8] JEK_PL_In of an info line changed the count of the line from 1 to 2 without the bus "
      "lock: "
      "the instruction at 0x",
      " (count_by_add_without_lock.dll+0x", "), bytes 01 "},
     {}},
    {"unheld_arguments.dll",
     "argument-holds",
     {"[X16] JEK_PL_In of a first line did not give up its reference on the line (argument 2) "
      "before "
      "it returned: the count last changed from 2 to 3 at 0x",
      "(unheld_arguments.dll+0x",
      "[X16] JEK_PL_In of the next line took no reference on the extension (argument 3) before "
      "anything else: it changed the count of the line before from 3 to 2 at 0x"},
     {"argument-holds", "version-resource"}},
};

void PrintTo(const RuleBreaker& breaker, std::ostream* out) { *out << breaker.dll; }

class RuleBreakerTest : public ::testing::TestWithParam<RuleBreaker> {};

TEST_P(RuleBreakerTest, TheCheckOfTheRuleNamesWhatIsWrong) {
  const RuleBreaker& breaker = GetParam();
  std::ostringstream report;
  EXPECT_EQ(RunChecks(ProgramFolder() / breaker.dll, report), 1);
  const std::string line = FailLine(report.str(), breaker.check);
  for (const std::string& part : breaker.says) {
    EXPECT_NE(line.find(part), std::string::npos) << part << "\n" << report.str();
  }
  if (!breaker.only_failing.empty()) {
    EXPECT_EQ(FailingChecks(report.str()), breaker.only_failing) << report.str();
  }
}

INSTANTIATE_TEST_SUITE_P(Breakers, RuleBreakerTest, ::testing::ValuesIn(kBreakers),
                         [](const auto& param_info) {
                           const std::string dll = param_info.param.dll;
                           return dll.substr(0, dll.size() - 4);
                         });

TEST(CheckReport, AnAccessViolationInsideTheCheckIsReportedAndTheRunGoesOn) {
  std::ostringstream report;
  EXPECT_EQ(RunChecks(ProgramFolder() / "constant_writer.dll", report), 1);
  const std::string line = FailLine(report.str(), "host-strings");
  // The module and the export it fell in are named.
  EXPECT_EQ(line.rfind("FAIL host-strings: [E3] an access violation at 0x", 0), 0u) << report.str();
  EXPECT_NE(line.find(" (constant_writer.dll+0x"), std::string::npos) << line;
  EXPECT_NE(line.find(" inside JEK_PL_In, writing 0x"), std::string::npos) << line;
  EXPECT_NE(report.str().find(" of " + std::to_string(CheckNames().size()) + " checks passed"),
            std::string::npos)
      << report.str();
}

TEST(CheckReport, DecoratedNamesBesideTheUndecoratedOnesFailTheExportTable) {
  std::ostringstream report;
  EXPECT_EQ(RunChecks(ProgramFolder() / "decorated_exports.dll", report), 1);
  const std::string line = FailLine(report.str(), "export-table");
  EXPECT_NE(line.find("[X1] an export that does not belong: \"JEK_PL_Clear@4\" (ordinal"),
            std::string::npos)
      << report.str();
  EXPECT_NE(line.find("[X1] an export that does not belong: \"JEK_PL_Time@0\" (ordinal"),
            std::string::npos)
      << line;
}

TEST(CheckReport, NamesAFileThatIsNoPluginInEveryCheckAndFails) {
  const std::filesystem::path missing = ProgramFolder() / "not_there.dll";
  std::ostringstream report;
  EXPECT_EQ(RunChecks(missing, report), 1);
  EXPECT_EQ(FailingChecks(report.str()), CheckNames()) << report.str();
  EXPECT_NE(report.str().find("0 of " + std::to_string(CheckNames().size()) + " checks passed"),
            std::string::npos)
      << report.str();
}

}  // namespace
}  // namespace jek::check
