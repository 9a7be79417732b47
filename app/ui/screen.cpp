#include "app/ui/screen.h"
