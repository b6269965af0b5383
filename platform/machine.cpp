// Picks the machine the programs work on: a fixture folder named by the environment,
// or the operating system's own backend.
#include <cstdlib>

#include "platform/api/machine.h"
#include "platform/fixture/fixture_machine.h"
#include "platform/native_machine.h"
#include "shared/text/codepage.h"

namespace platform {

shared::Result<std::unique_ptr<Machine>> OpenMachine() {
  if (const char* folder = std::getenv(kFixtureVariable); folder && *folder) {
    return CreateFixtureMachine(shared::text::Utf8ToCp1251(folder));
  }
  return CreateNativeMachine();
}

}  // namespace platform
