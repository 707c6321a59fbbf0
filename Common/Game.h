// The install sequence and starting the installed game.
#pragma once

namespace Game {

bool install();
void play();

} // namespace Game
