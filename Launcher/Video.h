// Choosing the game's renderer library: the automatic pick after an installation and the
// Video Card Selection dialog.
#pragma once

// True when a usable renderer was found and recorded.
bool autoSelectRenderer();
// Runs the Video Card Selection dialog.
void selectVideoCard();
