/*
 * Turns each removal reason into its report text from the string table.
 */
#include "Outcome.h"

#include "Core/StrTable.h"

namespace Uninstall {

const char* reasonText(Removal::Reason reason)
{
    switch (reason) {
    case Removal::Reason::inUse:
        return getText(Str::itemLeftInUse);
    case Removal::Reason::notEmpty:
        return getText(Str::itemLeftFolderNotEmpty);
    case Removal::Reason::outside:
        return getText(Str::itemLeftOutside);
    // Any other reason gets the generic other-reason text.
    default:
        return getText(Str::itemLeftOtherReason);
    }
}

} // namespace Uninstall
