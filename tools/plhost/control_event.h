/* SPDX-License-Identifier: MIT */
// Ctrl-C and Ctrl-Break as an event to wait on, for work that waits on
// processes rather than looking at a flag between its steps (plhost check;
// interruption.h is the flag of the commands that read and write).
#pragma once

#include "host/unique_resource.h"
#include "host/windows_api.h"

namespace jek::plhost {

// While it lives, Ctrl-C and Ctrl-Break set its event and do not end the
// process. One at a time. Throws std::system_error when Windows cannot
// make the event or take the handler.
class ControlEvent {
 public:
  ControlEvent();
  ControlEvent(const ControlEvent&) = delete;
  ControlEvent& operator=(const ControlEvent&) = delete;
  ~ControlEvent();

  // Set (and never reset) once Ctrl-C or Ctrl-Break was pressed.
  HANDLE get() const noexcept { return event_.get(); }

 private:
  host::UniqueKernelHandle event_;
};

}  // namespace jek::plhost
