// The one WindowParams block.
#include "services/winparams.h"

WindowParamsBlock WindowParams;

void ResetWindowParams() { WindowParams = WindowParamsBlock{}; }
