// The game's registry keys below HKEY_LOCAL_MACHINE: the record is the publisher key and the game's
// name, the uninstall entry the system's uninstall key and the game's name.
#pragma once

namespace GameKeys {

constexpr char kPublisherKey[] = "Software\\Brightmoor\\";
constexpr char kGameName[] = "Talvorn Ashkeld OEM";
constexpr char kUninstallRoot[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

} // namespace GameKeys
