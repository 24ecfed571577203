/* SPDX-License-Identifier: MIT */
// The records the plug-in stored in the host's output variables, so that a
// broken record the host passes back can be told as one the plug-in handed
// out (given up more often than held, docs/abi.md [H5], when its count went
// below 0) and so that unload can say what still has holders. Only the validated calls touch it,
// one at a time, and unload, when none runs.
//
// The host gives up its references without the plug-in, so the table cannot
// know when a text is gone: an entry stays until its address is handed out
// again or passed back as an output variable's last holder. It grows with
// the distinct addresses of the manager's blocks, not with the calls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace jek::validator {

class HandedOut {
 public:
  // The plug-in stored `value` (a record) in the host's variable in a call
  // of the export `index`.
  void Add(const char* value, std::size_t index);
  // The host passes back `value`, the old value of an output variable, which
  // the call will release: when the host holds it alone, the call frees it.
  void Released(const char* value, int32_t ref_count);
  // The export that handed out `value`, when it did.
  const char* HandedOutBy(const char* value) const;
  // The texts that are still held: a readable record with RefCount 1 or
  // more and the length it had when handed out, in a block the process heap
  // holds as in use (of another manager the validator cannot tell a freed
  // block, and says nothing). "0x00A31F18 (JEK_PL_Out_1,
  // 12 characters, RefCount 1)", at most `most`; `count` all of them.
  std::vector<std::string> StillHeld(std::size_t most, std::size_t* count) const;

 private:
  struct Text {
    std::size_t index;
    int32_t length;
  };
  std::unordered_map<const char*, Text> texts_;
};

}  // namespace jek::validator
