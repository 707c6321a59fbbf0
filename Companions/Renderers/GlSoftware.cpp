// gl_6.dll, the software renderer: draws without the video card, so it runs everywhere. Its
// description, card number and version are the game record's defaults.
#include "GlLibrary.h"

namespace {

constexpr int kPriority = 1; // every other renderer is preferred

class SoftwareRenderer final : public GlRenderer {
  public:
    void describe(RendererInfo* info) override { *info = RendererInfo{"Software", 1, 0, kPriority}; }
    unsigned char detect(int32_t) override { return 1; }
};

} // namespace

GL_LIBRARY_ENTRY_POINTS(SoftwareRenderer)
