// Stand-ins for the files functions not written yet, so that everything links meanwhile.
// Each is deleted when its real definition lands; the file goes when it is empty.
#include "platform/backend.h"

namespace plat {
std::unique_ptr<Backend> makeSdlBackend() { return {}; }
}  // namespace plat
