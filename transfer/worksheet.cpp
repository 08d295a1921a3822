#include "transfer/worksheet.h"
