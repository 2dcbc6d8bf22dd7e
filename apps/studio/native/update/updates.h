#pragma once
// Updates: the managed state of the self-update engine. Its two slots (the
// update found by the last check and the package downloaded for it) come
// with the engine.

namespace tarnwell {

class Updates {
 public:
  Updates() = default;
  Updates(const Updates&) = delete;
  Updates& operator=(const Updates&) = delete;
};

}  // namespace tarnwell
