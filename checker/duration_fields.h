/* SPDX-License-Identifier: MIT */
// The duration fields of "#EXTINF:FIELD,t" lines over the whole integer
// grammar the reader takes (blanks, signs, each hexadecimal prefix, the
// largest and smallest values and one past them, a NUL byte, an empty
// field), each with the value it gives or none when it raises the
// conversion error. One table for the checker's reading rules, which hold a
// plug-in DLL to it, and for the tests of the portable parser.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace jek::check {

struct DurationField {
  std::string field;             // between "#EXTINF:" and ",t"
  std::optional<int32_t> value;  // none: the field raises the conversion error
};

inline const DurationField kDurationFields[] = {
    {"215", 215},
    {" 215", 215},
    {"   -1", -1},
    {"+7", 7},
    {"007", 7},
    {"0", 0},
    {"-0", 0},
    {"+0", 0},
    {"9", 9},
    {"$1F", 31},
    {"$ff", 255},
    {"0x1f", 31},
    {"0X1F", 31},
    {"x10", 16},
    {"X10", 16},
    {"-$10", -16},
    {"+$10", 16},
    {"-0x10", -16},
    {"$7FFFFFFF", 2147483647},
    {"$FFFFFFFF", -1},
    {"$80000000", -2147483647 - 1},
    {"-$80000000", -2147483647 - 1},
    {"-$FFFFFFFF", 1},
    {"$000000001", 1},
    {"$0FFFFFFFF", -1},
    {"$0", 0},
    {"$aBcDeF", 0xABCDEF},
    {"$19", 25},
    {"0x9", 9},
    {"$90", 144},
    {"2147483647", 2147483647},
    {"-2147483647", -2147483647},
    {"-2147483648", -2147483647 - 1},
    {"0002147483647", 2147483647},
    {"214748364", 214748364},
    {"2147483640", 2147483640},
    {"-2147483640", -2147483640},
    {std::string("12\0x", 4), 12},
    {std::string("12\0", 3), 12},
    {std::string("$1F\0zz", 6), 31},
    {std::string("-7\0-", 4), -7},
    {"", std::nullopt},
    {" ", std::nullopt},
    {"   ", std::nullopt},
    {"-", std::nullopt},
    {"+", std::nullopt},
    {"$", std::nullopt},
    {"x", std::nullopt},
    {"X", std::nullopt},
    {"0x", std::nullopt},
    {"-$", std::nullopt},
    {"215 ", std::nullopt},
    {"2 15", std::nullopt},
    {"\t215", std::nullopt},
    {"\xA0"
     "215",
     std::nullopt},
    {"- 5", std::nullopt},
    {"--5", std::nullopt},
    {"+-5", std::nullopt},
    {"-+5", std::nullopt},
    {"1.5", std::nullopt},
    {"1e3", std::nullopt},
    {"12a", std::nullopt},
    {"0$1", std::nullopt},
    {"00x1", std::nullopt},
    {"$-1", std::nullopt},
    {"$G", std::nullopt},
    {"$1g", std::nullopt},
    {"0x1G", std::nullopt},
    {"$@", std::nullopt},
    {"$`", std::nullopt},
    {"$/", std::nullopt},
    {"$1:", std::nullopt},
    {"1/", std::nullopt},
    {"4294967295", std::nullopt},
    {"4294967296", std::nullopt},
    {"-4294967296", std::nullopt},
    {"2147483648", std::nullopt},
    {"-2147483649", std::nullopt},
    {"2147483650", std::nullopt},
    {"21474836470", std::nullopt},
    {"$100000000", std::nullopt},
    {"$FFFFFFFF0", std::nullopt},
    {"-$100000000", std::nullopt},
    {std::string("\0", 1), std::nullopt},
    {std::string("\0"
                 "12",
                 3),
     std::nullopt},
    {std::string("$\0"
                 "1",
                 3),
     std::nullopt},
    {std::string("-\0"
                 "1",
                 3),
     std::nullopt},
    {std::string("a\0b", 3), std::nullopt},
};

}  // namespace jek::check
