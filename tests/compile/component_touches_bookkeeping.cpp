// Must not compile: a component that recomputes its object's activation itself, behind the back of
// the scene's index and creation hooks (CMakeLists.txt builds it in the test compile.component_touches_bookkeeping and
// expects the compiler to refuse the private member).
#include "platform/component.h"

namespace mk {

class Meddling final : public Component {
 public:
  void onFrame() override { object().refreshActive(); }
};

}  // namespace mk
