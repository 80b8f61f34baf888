#pragma once
// The consent dialog, shown before the first frame until the player has once accepted it; closing it
// hands the consent to the mediation layer and stores the answer.
#include "levelflow/progress.h"
#include "platform/declare.h"

#include <string>
#include <string_view>

namespace mk {

inline constexpr std::string_view kPrivacyAccepted = "Privacy Accepted";

class PolicyMenu final : public Component {
 public:
  void onFirstFrame() override;

  static void declare(Declare<PolicyMenu>& d);

 private:
  std::string policyKey{progress::kPolicy};
};

}  // namespace mk
