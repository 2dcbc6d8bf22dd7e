#pragma once
// The program's managed state, handed by reference to every command.

#include "shell/port.h"

namespace tarnwell {

class Stations;
class Updates;

struct App {
  Stations& stations;
  Updates& updates;
  Shell& shell;
};

}  // namespace tarnwell
