// The notice that follows the choice of card 2 (OpenGL), after the automatic pick and after OK
// in the Video Card Selection dialog.
#pragma once

// Shows the notice when the recorded card is card 2; any other card shows nothing.
void showCardNotice();
