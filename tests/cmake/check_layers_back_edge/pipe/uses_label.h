// A fixture of the layer check: pipe/ reaching across into label/.
#include "label/pipe_label_mng.h"
#include "pipe/pipe_data_store.h"
