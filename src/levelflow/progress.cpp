#include "levelflow/progress.h"

namespace mk::progress {

namespace {

// The one writer of the progress keys: a value below the stored one is never written.
bool raise(Store& store, std::string_view key, int value) {
  if (store.has(key) && store.getInt(key, value) > value) return false;
  store.setInt(key, value);
  return true;
}

}  // namespace

void loadMirror(const Store& store, const UnlockKey& key, int& mirror) {
  if (store.has(key.name)) mirror = store.getInt(key.name, mirror);
}

bool unlock(Store& store, const UnlockKey& key, int& mirror, int released) {
  if (released < mirror) return false;
  mirror = released;
  raise(store, key.name, mirror);
  return true;
}

int offeredLevels(const Store& store) { return store.getInt(kOfferedLevels, 0); }

int offerFirstLevel(Store& store) {
  const int offered = offeredLevels(store);
  if (offered > 0) return offered;
  raise(store, kOfferedLevels, 1);
  return 1;
}

bool finishLevel(Store& store, int levelNumber, int next) {
  if (offeredLevels(store) < levelNumber) return false;  // reached without the menus offering it
  return raise(store, kOfferedLevels, next);
}

bool policyAccepted(const Store& store, std::string_view key) { return store.getInt(key, 0) == 1; }

// Not a progress key: any other value, 2 for one, is replaced by 1.
void acceptPolicy(Store& store, std::string_view key) { store.setInt(key, 1); }

}  // namespace mk::progress
