/*
 * Ties the memory guard together through one pointer: the setup call allocates the reserve and
 * installs a handler, and the handler frees it, uninstalls itself and throws. Leaving is a
 * separate path that flushes the streams by hand and then exits.
 */
#include "host/io/leaving.h"

#include "host/io/terminal.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <new>
#include <utility>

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

namespace {

void* reserve = nullptr;

void failedAllocation() {
  // Emptied as it is freed, so the setup call can arm the guard again afterwards.
  std::free(std::exchange(reserve, nullptr));
  std::set_new_handler(nullptr);  // a later failure throws at once
  throw std::bad_alloc();
}

}  // namespace

void keepMemoryForAFailedAllocation() {
  if (reserve) return;
  reserve = std::calloc(1, 64u << 20);  // address space only: fresh zero pages, never touched
  keepToTheEnd(reserve);
  std::set_new_handler(failedAllocation);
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
