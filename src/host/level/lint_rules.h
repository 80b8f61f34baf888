#pragma once
// The linter's rules by name, in the order they run: what an object's "lint": {"ignore": [...]} may
// name (the reader refuses any other) and what the docs list. The rules themselves are the linter's
// (host/authoring/lint.cpp), one for each row here.
#include <vector>

namespace mk {

struct LintRule {
  const char* name;
  const char* about;  // one line for the docs
};
// Every rule, in the order they run.
const std::vector<LintRule>& lintRules();

}  // namespace mk
