/*
 * Builds the administrators-only descriptor from its text form and makes a folder with it through
 * a replaceable creation function. A descriptor that cannot be built makes no folder at all.
 */
#include "Win/AdminAcl.h"

#include <sddl.h>

namespace {

AdminAcl::CreateFolderFunction g_createFolder = CreateDirectoryA;

} // namespace

namespace AdminAcl {

Descriptor::Descriptor()
{
    // The system allocates the descriptor and the destructor frees it with LocalFree; on failure
    // the null pointer makes attributes() return null.
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorA(kDescriptorText, SDDL_REVISION_1, &descriptor_,
                                                              nullptr))
        descriptor_ = nullptr;
    attributes_.nLength = sizeof attributes_;
    attributes_.lpSecurityDescriptor = descriptor_;
    attributes_.bInheritHandle = FALSE;
}

Descriptor::~Descriptor()
{
    if (descriptor_)
        LocalFree(descriptor_);
}

bool createFolder(const char* path)
{
    Descriptor descriptor;
    SECURITY_ATTRIBUTES* attributes = descriptor.attributes();
    if (!attributes)
        return false; // never a folder open to everyone in its place
    return g_createFolder(path, attributes) != FALSE;
}

void setCreateFolderFunction(CreateFolderFunction function)
{
    g_createFolder = function ? function : CreateDirectoryA;
}

} // namespace AdminAcl
