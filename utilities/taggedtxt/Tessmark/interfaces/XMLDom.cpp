#include "XMLDom.h"
