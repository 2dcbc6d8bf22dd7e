#pragma once
// Fitting the main window to the screen it opens on.

namespace tarnwell {

struct Size {
  int width;
  int height;
};

// True when a window of this outer size (frame included) does not fit the
// monitor's work area, so that it should open maximized instead of spilling
// over the edges. Both sizes are in physical pixels.
constexpr bool should_maximize(Size outer, Size work_area) {
  return outer.width > work_area.width || outer.height > work_area.height;
}

}  // namespace tarnwell
