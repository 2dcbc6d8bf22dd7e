#pragma once
// The program's managed state, handed by reference to every command.

#include "shell.h"

namespace tarnwell {

class Stations;
class Updates;

struct App {
  Stations& stations;
  Updates& updates;
  Shell& shell;
};

}  // namespace tarnwell
