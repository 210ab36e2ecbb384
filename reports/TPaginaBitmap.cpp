#include "reports/TPaginaBitmap.h"
