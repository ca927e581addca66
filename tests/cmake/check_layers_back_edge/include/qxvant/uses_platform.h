// A fixture of the layer check: a public header reaching into platform/.
#include "platform/guid.h"
#include "qxvant/id.h"
