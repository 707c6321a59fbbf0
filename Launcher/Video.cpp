#include "Video.h"

// Placeholders until renderer discovery and the selection dialog arrive: they show nothing,
// find no renderer and record nothing.
bool autoSelectRenderer()
{
    return false;
}

void selectVideoCard() {}
