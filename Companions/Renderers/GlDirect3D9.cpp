// gl_3.dll, the Direct3D 9 renderer: usable when Direct3D 9 offers a hardware device on the
// primary adapter for the desktop's 32-bit format. The description names the adapter.
#include "GlLibrary.h"

#include <d3d9.h>

#include <cstdio>

namespace {

constexpr int kPriority = 30;
constexpr int kMajorVersion = 9;
constexpr int kMinorVersion = 0;

// The Direct3D 9 object, released at the end.
class Direct3D {
  public:
    Direct3D() : d3d_(Direct3DCreate9(D3D_SDK_VERSION)) {}
    ~Direct3D()
    {
        if (d3d_)
            d3d_->Release();
    }
    Direct3D(const Direct3D&) = delete;
    Direct3D& operator=(const Direct3D&) = delete;
    IDirect3D9* operator->() const { return d3d_; }
    explicit operator bool() const { return d3d_ != nullptr; }

  private:
    IDirect3D9* d3d_;
};

class Direct3D9Renderer final : public GlRenderer {
  public:
    void describe(RendererInfo* info) override
    {
        *info = RendererInfo{description_, kMajorVersion, kMinorVersion, kPriority};
    }

    unsigned char detect(int32_t) override
    {
        Direct3D d3d;
        if (!d3d || d3d->GetAdapterCount() == 0)
            return 0;
        D3DADAPTER_IDENTIFIER9 adapter = {};
        if (FAILED(d3d->GetAdapterIdentifier(D3DADAPTER_DEFAULT, 0, &adapter)) ||
            FAILED(d3d->CheckDeviceType(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8,
                                        TRUE)))
            return 0;
        snprintf(description_, sizeof description_, "Direct3D 9: %.*s",
                 static_cast<int>(sizeof adapter.Description), adapter.Description);
        return 1;
    }

  private:
    char description_[96] = "Direct3D 9";
};

} // namespace

GL_LIBRARY_ENTRY_POINTS(Direct3D9Renderer)
