// The image's shared empty routine.
#include "scene/shared_routines.h"

TB_GUEST_SIGNED_FUNCTION(SharedEmptyRoutine) {}
