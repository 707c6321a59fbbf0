/*
 * Wraps a quiet file copy with the player's failure message, making the destination's folders
 * first when asked.
 */
#include "Ui/XferMsg.h"

#include "Core/StrTable.h"
#include "Win/MsgBox.h"

namespace FileTransfer {

void reportFailedCopy(const char* source)
{
    messageTextArgs(getText(Str::copyFailedCaption), MB_ICONEXCLAMATION, "%s\r\n\r\n(%s)",
                    getText(Str::copyFailedText), source);
}

bool copyFile(const char* source, const char* destination, bool createFolders, CopyMonitor* monitor)
{
    if (createFolders)
        createFoldersFor(destination);
    Copy copied = copyQuietly(source, destination, nullptr, true, monitor);
    // Only Copy::failed shows the message; any other result but Copy::done returns false without
    // one.
    if (copied == Copy::failed)
        reportFailedCopy(source);
    return copied == Copy::done;
}

} // namespace FileTransfer
