/*
 * Squeezes a name into 8.3 form: "00A0C9123456" gives "0A0C9123.456", and a short name ends in a
 * bare dot.
 */
#include "shared/text/dos_name.h"

namespace shared::text {

std::string ConvertToDOS(std::string name) {
  while (name.size() > 11) {
    if (name.front() == '0') {
      name.erase(0, 1);
    } else {
      name.pop_back();
    }
  }
  return name.substr(0, 8) + "." + (name.size() > 8 ? name.substr(8, 3) : std::string());
}

}  // namespace shared::text
