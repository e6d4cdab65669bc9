// The platform's options, one record for the process.
#include "platform/host/settings.h"

namespace plat {

Settings& settings() {
  static Settings s;
  return s;
}

}  // namespace plat
