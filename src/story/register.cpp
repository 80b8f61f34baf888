// Registers the component classes of this folder.
#include "platform/declare.h"

namespace mk {

void registerStory(Registry& r) { (void)r; }

}  // namespace mk
