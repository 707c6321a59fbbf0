/*
 * Shows a warning message box, made of five table texts, only when the game record names card 2.
 */
#include "CardNote.h"

#include "Core/StrTable.h"
#include "Engine/RegGame.h"
#include "Win/MsgBox.h"

#include <cstdio>

namespace {

// The card whose renderer comes with a notice for the player.
constexpr int kNoticeCard = 2;

} // namespace

void showCardNotice()
{
    if (RegGame::record().videoCardNumber != kNoticeCard)
        return;
    char text[kMessageTextSize];
    // Four sentences share one tab-indented line, two spaces apart; the last text takes a second
    // indented line.
    snprintf(text, sizeof text, "\t%s  %s  %s  %s\r\n\t%s", getText(Str::cardNoticeFirst),
             getText(Str::cardNoticeSecond), getText(Str::cardNoticeThird), getText(Str::cardNoticeFourth),
             getText(Str::cardNoticeLastLine));
    messageBox(text, getText(Str::cardNoticeCaption), MB_OK | MB_ICONEXCLAMATION);
}
