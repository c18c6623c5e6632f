// One reset for every module of the services, so that the layers above need not know them.
#include "services/reset.h"

#include "services/clock.h"
#include "services/keys.h"
#include "services/lineedit.h"
#include "services/listcolours.h"
#include "services/video.h"
#include "services/windraw.h"
#include "services/winparams.h"

void ResetServices() {
  ResetWindowDrawing();
  ResetWindowParams();
  ResetListColours();
  ResetFieldParams();
  ResetKeys();
  ResetClock();
  ResetSavedCursor();
}
