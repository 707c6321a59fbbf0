// Stand-in for the game program "Ashkeld.exe": says that the game would run here and shows the
// video card the launcher recorded in the game's registry record, and the language of the texts
// the game was installed with where the record keeps one. Ends with exit code 0.
#include "StandIn.h"

#include <string>

namespace {

constexpr const char* kGameKey = "Software\\Brightmoor\\Talvorn Ashkeld OEM";

class GameKey {
  public:
    GameKey()
    {
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kGameKey, 0, KEY_READ, &key_) != ERROR_SUCCESS)
            key_ = nullptr;
    }
    ~GameKey()
    {
        if (key_)
            RegCloseKey(key_);
    }
    GameKey(const GameKey&) = delete;
    GameKey& operator=(const GameKey&) = delete;

    bool text(const char* name, std::string& value) const
    {
        char buffer[1024];
        DWORD size = sizeof buffer - 1;
        if (!key_ || RegQueryValueExA(key_, name, nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &size) !=
                         ERROR_SUCCESS)
            return false;
        buffer[size] = '\0';
        value = buffer;
        return true;
    }
    bool number(const char* name, DWORD& value) const
    {
        DWORD size = sizeof value;
        return key_ && RegQueryValueExA(key_, name, nullptr, nullptr, reinterpret_cast<BYTE*>(&value),
                                        &size) == ERROR_SUCCESS;
    }

  private:
    HKEY key_ = nullptr;
};

std::string recordedVideoCard()
{
    GameKey key;
    std::string description;
    DWORD number = 0;
    DWORD major = 0;
    DWORD minor = 0;
    if (!key.text("Video Card Description:", description) || !key.number("Video Card Number", number) ||
        !key.number("Video Card Major Version:", major) || !key.number("Video Card Minor Version:", minor))
        return "Video card: none recorded";
    char line[1200];
    snprintf(line, sizeof line, "Video card: %s\r\nCard number %lu, version %lu.%lu", description.c_str(),
             number, major, minor);
    return line;
}

// The LANGID in four hexadecimal digits and the language's name as the system gives it in English.
std::string recordedLanguage()
{
    GameKey key;
    DWORD language = 0;
    if (!key.number("Language", language))
        return "";
    char name[128] = "";
    if (!GetLocaleInfoA(MAKELCID(language & 0xFFFF, SORT_DEFAULT), LOCALE_SENGLANGUAGE, name, sizeof name))
        name[0] = '\0';
    char line[200];
    snprintf(line, sizeof line, "\r\nLanguage: %04lX %s", language, name);
    return line;
}

} // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    standin::logStart("Ashkeld.exe");
    int chosen = standin::chosenExitCode();
    if (chosen >= 0)
        return chosen;
    std::string text = "Talvorn: Ashkeld would run here.\r\n\r\n" + recordedVideoCard() + recordedLanguage();
    MessageBoxA(nullptr, text.c_str(), "Talvorn: Ashkeld", MB_OK | MB_ICONINFORMATION);
    return 0;
}
