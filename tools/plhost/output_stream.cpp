// SPDX-License-Identifier: MIT
#include "tools/plhost/output_stream.h"

#include <string_view>

namespace jek::plhost {

// Passes a stream's text on to a BufferedOutput. Each write and flush runs through Guarded, which
// keeps the first exception and refuses later work. The stream sees only a failed result, so
// RethrowFailure has to be called afterwards to get the exception.
template <class Write>
bool OutputStreamBuffer::Guarded(Write&& write) noexcept {
  if (failure_) return false;
  try {
    write();
    return true;
  } catch (...) {
    failure_ = std::current_exception();
    return false;
  }
}

void OutputStreamBuffer::RethrowFailure() const {
  if (failure_) std::rethrow_exception(failure_);
}

OutputStreamBuffer::int_type OutputStreamBuffer::overflow(int_type c) {
  // No character to write; not_eof answers with success, as eof would mean failure.
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  const char byte = traits_type::to_char_type(c);
  return Guarded([&] { out_.Append(std::string_view(&byte, 1)); }) ? c : traits_type::eof();
}

std::streamsize OutputStreamBuffer::xsputn(const char* bytes, std::streamsize size) {
  return Guarded([&] { out_.Append(std::string_view(bytes, static_cast<std::size_t>(size))); })
             ? size
             : 0;
}

int OutputStreamBuffer::sync() {
  return Guarded([&] { out_.Flush(); }) ? 0 : -1;
}

}  // namespace jek::plhost
