// A fixture of the layer check: messaging/ reaching up into entry/.
#include "entry/app_object.h"
#include "messaging/send_pool.h"
#include "module/module.h"
