#include "platform/qt/qt_backend.h"
