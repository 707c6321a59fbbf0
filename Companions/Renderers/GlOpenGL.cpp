// gl_2.dll, the OpenGL renderer: usable when the video card's driver gives a window an OpenGL
// context. Detection makes a hidden window with an OpenGL pixel format and a context, reads the
// driver's renderer name and version, and removes all of it again.
#include "GlLibrary.h"
#include "Win/Handles.h"

#include <GL/gl.h>

#include <cstdio>
#include <cstring>

extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace {

constexpr int kPriority = 20;
constexpr char kWindowClass[] = "Ashkeld OpenGL Probe";
// Windows' own OpenGL draws in software without acceleration: not a video card's driver.
constexpr char kWindowsSoftwareOpenGL[] = "GDI Generic";

HINSTANCE module()
{
    return reinterpret_cast<HINSTANCE>(&__ImageBase);
}

// A hidden window of a private class, both gone at the end.
class ProbeWindow {
  public:
    ProbeWindow()
    {
        WNDCLASSA windowClass = {};
        windowClass.style = CS_OWNDC;
        windowClass.lpfnWndProc = DefWindowProcA;
        windowClass.hInstance = module();
        windowClass.lpszClassName = kWindowClass;
        registered_ = RegisterClassA(&windowClass) != 0;
        if (registered_)
            window_ = CreateWindowExA(0, kWindowClass, "", WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, 0,
                                      16, 16, nullptr, nullptr, module(), nullptr);
    }
    ~ProbeWindow()
    {
        if (window_)
            DestroyWindow(window_);
        if (registered_)
            UnregisterClassA(kWindowClass, module());
    }
    ProbeWindow(const ProbeWindow&) = delete;
    ProbeWindow& operator=(const ProbeWindow&) = delete;
    HWND get() const { return window_; }

  private:
    bool registered_ = false;
    HWND window_ = nullptr;
};

// An OpenGL context made current on a device context, released at the end.
class CurrentContext {
  public:
    explicit CurrentContext(HDC dc) : context_(wglCreateContext(dc))
    {
        current_ = context_ && wglMakeCurrent(dc, context_);
    }
    ~CurrentContext()
    {
        if (current_)
            wglMakeCurrent(nullptr, nullptr);
        if (context_)
            wglDeleteContext(context_);
    }
    CurrentContext(const CurrentContext&) = delete;
    CurrentContext& operator=(const CurrentContext&) = delete;
    bool current() const { return current_; }

  private:
    HGLRC context_;
    bool current_ = false;
};

bool choosePixelFormat(HDC dc)
{
    PIXELFORMATDESCRIPTOR format = {};
    format.nSize = sizeof format;
    format.nVersion = 1;
    format.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    format.iPixelType = PFD_TYPE_RGBA;
    format.cColorBits = 24;
    format.cDepthBits = 16;
    format.iLayerType = PFD_MAIN_PLANE;
    int chosen = ChoosePixelFormat(dc, &format);
    return chosen != 0 && SetPixelFormat(dc, chosen, &format);
}

class OpenGLRenderer final : public GlRenderer {
  public:
    void describe(RendererInfo* info) override
    {
        *info = RendererInfo{description_, majorVersion_, minorVersion_, kPriority};
    }

    unsigned char detect(int32_t) override
    {
        ProbeWindow window;
        if (!window.get())
            return 0;
        WindowDc dc(window.get());
        if (!dc.get() || !choosePixelFormat(dc.get()))
            return 0;
        CurrentContext context(dc.get());
        if (!context.current())
            return 0;
        auto renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
        auto version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
        if (!renderer || !*renderer || strcmp(renderer, kWindowsSoftwareOpenGL) == 0)
            return 0;
        snprintf(description_, sizeof description_, "OpenGL: %s", renderer);
        if (!version || sscanf(version, "%d.%d", &majorVersion_, &minorVersion_) != 2)
            majorVersion_ = minorVersion_ = 1;
        return 1;
    }

  private:
    char description_[96] = "OpenGL";
    int majorVersion_ = 1;
    int minorVersion_ = 0;
};

} // namespace

GL_LIBRARY_ENTRY_POINTS(OpenGLRenderer)
