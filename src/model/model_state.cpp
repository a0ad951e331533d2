// The one model state of the process.
#include "model/model_state.h"

namespace zelko {

ModelState modelState;

}  // namespace zelko
