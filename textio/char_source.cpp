// A character source's refill, out of line: the buffer is used up.
#include "textio/char_source.h"

int char_source::peek_after_refill() {
  if (refill(in_, where_) == 0) return -1;
  return static_cast<unsigned char>(in_.buffer[in_.next]);
}
