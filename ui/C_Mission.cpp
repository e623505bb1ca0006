#include "ui/C_Mission.h"

CMission TheMission;
