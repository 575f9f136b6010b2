// A character source's refill, out of line: the buffer is used up.
#include "textio/char_source.h"

char_source::refilled char_source::refill_at(connection& in, const failure_location& where) {
  in.next = in.end;
  refill(in, where);
  return {in.buffer.data() + in.next, in.buffer.data() + in.end};
}
