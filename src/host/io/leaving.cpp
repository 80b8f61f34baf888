#include "host/io/leaving.h"

#include "host/io/terminal.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>

#if defined(__SANITIZE_ADDRESS__)
#define MK_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MK_LEAK_CHECKED 1
#endif
#endif

#ifdef MK_LEAK_CHECKED
#include <sanitizer/lsan_interface.h>
#endif

namespace mk {

void keepToTheEnd(const void* p) {
#ifdef MK_LEAK_CHECKED
  __lsan_ignore_object(p);
#else
  (void)p;
#endif
}

void leaveNow(int code) {
  if (!standardOutputWritten()) code = 2;
  std::cerr.flush();
  std::fflush(nullptr);
#ifdef MK_LEAK_CHECKED
  __lsan_do_leak_check();
#endif
  std::_Exit(code);
}

}  // namespace mk
