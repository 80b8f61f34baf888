// The defend zones' hooks: which crossing of the volume starts the countdown and which stops it.
#include "missions/defend_zones.h"

namespace mk {

template <class Self, const CountdownRow& Row>
void DefendZone<Self, Row>::entered() {
  if constexpr (Row.counts == CountsWhile::Inside) this->beginCounting();
  else stopAndReset();
}

template <class Self, const CountdownRow& Row>
void DefendZone<Self, Row>::left() {
  if constexpr (Row.counts == CountsWhile::Outside) this->beginCounting();
  else stopAndReset();
}

// Every LoseTime ends here, however many crossings began one. A return zone starts again from 6 and
// writes it at once; the hold zone keeps what is left.
template <class Self, const CountdownRow& Row>
void DefendZone<Self, Row>::stopAndReset() {
  this->stopCounting();
  if constexpr (Row.counts == CountsWhile::Outside) {
    this->show(std::to_string(kReturnTime));
    this->timeLeft = kReturnTime;
  }
}

template class DefendZone<DefendAmmoMission, kDefendAmmoMission>;
template class DefendZone<DefendCiviliansMission, kDefendCiviliansMission>;
template class DefendZone<DefendFoodMission, kDefendFoodMission>;
template class DefendZone<DefendTruckMission, kDefendTruckMission>;
template class DefendZone<DefendTruckTimer, kDefendTruckTimer>;

}  // namespace mk
