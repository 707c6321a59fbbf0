#include "CardNote.h"

#include "MsgBox.h"
#include "RegGame.h"
#include "StrTable.h"

#include <cstdio>

namespace {

enum : int {
    kNoticeCaption = 123,
    kNoticeFirst = 124,
    kNoticeSecond = 125,
    kNoticeThird = 126,
    kNoticeFourth = 127,
    kNoticeLastLine = 128,
};

// The card whose renderer comes with a notice for the player.
constexpr int kNoticeCard = 2;

} // namespace

void showCardNotice()
{
    if (RegGame::record().videoCardNumber != kNoticeCard)
        return;
    char text[kMessageTextSize];
    snprintf(text, sizeof text, "\t%s  %s  %s  %s\r\n\t%s", getText(kNoticeFirst), getText(kNoticeSecond),
             getText(kNoticeThird), getText(kNoticeFourth), getText(kNoticeLastLine));
    messageBox(text, getText(kNoticeCaption), MB_OK | MB_ICONEXCLAMATION);
}
