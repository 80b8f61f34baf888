#pragma once
// The game file's settings, one row each: what the game and the host read of its "settings" by name
// (Host::setting), the kind of value each holds and what it is for. The loader refuses a setting
// not listed here, or one of the wrong kind; the schema lists them; a new setting is a new row.
#include <cstdint>
#include <span>
#include <string_view>

namespace mk {

enum class SettingKind : std::uint8_t {
  Address,  // an http or https address, handed to the system browser (platform/address.h)
  Text,
  Flag,  // true or false
};

struct GameSetting {
  std::string_view name;
  SettingKind kind;
  std::string_view doc;
  bool flagDefault = false;  // a flag's value when the game file leaves it out
};

inline constexpr GameSetting kGameSettings[] = {
    {"storePageAddress", SettingKind::Address, "the maker's store page (the title screen's more-games button)"},
    {"privacyPolicyAddress", SettingKind::Address, "the privacy policy (the title screen and the consent dialog)"},
    {"termsAddress", SettingKind::Address, "the terms of service (the consent dialog)"},
    {"adGameId", SettingKind::Text, "the ad network's game identifier"},
    {"adTestMode", SettingKind::Flag, "the ad network's test mode"},
    {"queriesHitTriggers", SettingKind::Flag, "ray casts hit trigger volumes", true},
};

constexpr std::span<const GameSetting> gameSettings() { return kGameSettings; }

constexpr const GameSetting* gameSetting(std::string_view name) {
  for (const GameSetting& s : kGameSettings)
    if (s.name == name) return &s;
  return nullptr;
}

}  // namespace mk
