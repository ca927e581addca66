// A fixture of the layer check: the reference host reaching into the
// plug-in's inside instead of loading it.
#include "host/host_scene.h"
#include "pipe/pipe_messages.h"
#include "qxvant/host_records.h"
