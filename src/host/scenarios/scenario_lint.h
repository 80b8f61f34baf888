#pragma once
// What `missionkit check` says of a scenario beside its games: the linter's warnings for the steps
// and expectations of its runs.
#include "host/authoring/lint.h"

namespace mk {

struct Scenario;
// What a read scenario asks of its games that they cannot give: objects its steps and expectations
// name that no scene of the game has, scenes it expects that the game lacks. `file` is the
// scenario file, `object` the id at fault; the games' own warnings come from lintGame.
std::vector<LintWarning> lintScenario(const Scenario& scenario);

}  // namespace mk
