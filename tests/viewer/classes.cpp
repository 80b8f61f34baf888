// The program registers the game's classes, not the host: every viewer test sees them registered.
#include "platform/declare.h"

namespace {
const bool kClassesRegistered = (mk::registerAllClasses(), true);
}  // namespace
