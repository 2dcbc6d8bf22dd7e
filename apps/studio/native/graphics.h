#pragma once
// Whether this computer draws with a graphics card.

#include <filesystem>

namespace tarnwell {

// True when the folder of direct-rendering devices holds a render node, the
// device a graphics card offers programs to draw with. Without one, GL is a
// software renderer, and a view that draws its page in layers composites the
// whole window in software for every frame: at 3840 × 2160 that held the
// studio near two frames a second, where drawing without layers gave over
// forty. A folder that cannot be read counts as none.
bool has_render_node(const std::filesystem::path& dri = "/dev/dri");

}  // namespace tarnwell
