#pragma once
// The update commands: update_check, update_download, update_install and
// update_rollback, around the self-updater, the kept copy of the version
// that ran before and the update memory.

#include "registry.h"

namespace tarnwell {

void add_update_commands(Registry& registry);

}  // namespace tarnwell
