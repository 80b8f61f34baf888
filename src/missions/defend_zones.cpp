// The defend zones' hooks: which crossing of the volume starts the countdown and which stops it.
#include "missions/defend_zones.h"

namespace mk {

namespace {
bool isPlayer(const Collider& c) { return c.object().tag() == "Player"; }
}  // namespace

template <class Self, class Traits>
void DefendZone<Self, Traits>::onTriggerEnter(Collider& other) {
  if (!isPlayer(other)) return;
  if constexpr (Traits::counts == CountsWhile::Inside) this->beginCounting();
  else stopCounting();
}

template <class Self, class Traits>
void DefendZone<Self, Traits>::onTriggerLeave(Collider& other) {
  if (!isPlayer(other)) return;
  if constexpr (Traits::counts == CountsWhile::Outside) this->beginCounting();
  else stopCounting();
}

// Every LoseTime ends here, however many crossings began one. A return zone starts again from 6 and
// writes it at once; the hold zone keeps what is left.
template <class Self, class Traits>
void DefendZone<Self, Traits>::stopCounting() {
  this->deactivate(this->TextObj);
  this->stopAll();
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
