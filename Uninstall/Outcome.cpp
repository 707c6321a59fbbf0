#include "Outcome.h"

#include "StrTable.h"

namespace Uninstall {

const char* reasonText(Removal::Reason reason)
{
    switch (reason) {
    case Removal::Reason::inUse:
        return getText(175);
    case Removal::Reason::notEmpty:
        return getText(176);
    case Removal::Reason::outside:
        return getText(188);
    default:
        return getText(177);
    }
}

} // namespace Uninstall
