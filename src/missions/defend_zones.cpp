// The defend zones' hooks: which crossing of the volume starts the countdown and which stops it.
#include "missions/defend_zones.h"

namespace mk {

template <class Self, class Traits>
void DefendZone<Self, Traits>::entered() {
  if constexpr (Traits::counts == CountsWhile::Inside) this->beginCounting();
  else stopAndReset();
}

template <class Self, class Traits>
void DefendZone<Self, Traits>::left() {
  if constexpr (Traits::counts == CountsWhile::Outside) this->beginCounting();
  else stopAndReset();
}

// Every LoseTime ends here, however many crossings began one. A return zone starts again from 6 and
// writes it at once; the hold zone keeps what is left.
template <class Self, class Traits>
void DefendZone<Self, Traits>::stopAndReset() {
  this->stopCounting();
  if constexpr (Traits::counts == CountsWhile::Outside) {
    this->show(std::to_string(kReturnTime));
    this->timeLeft = kReturnTime;
  }
}

template class DefendZone<DefendAmmoMission, DefendAmmoTraits>;
template class DefendZone<DefendCiviliansMission, DefendCiviliansTraits>;
template class DefendZone<DefendFoodMission, DefendFoodTraits>;
template class DefendZone<DefendTruckMission, DefendTruckTraits>;
template class DefendZone<DefendTruckTimer, DefendTruckTimerTraits>;

}  // namespace mk
