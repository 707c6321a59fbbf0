// The actions that write to the machine, handed by a launcher without administrator rights to an
// elevated copy of itself. The copy's command line names the action, the parent launcher's
// process, the source drive letter (never as its first character, which would be taken for
// the drive letter of a player's command line), the language the parent speaks where its texts
// name one (the LANGID in four hexadecimal digits), and for a video card the chosen card:
//   /action:install /parent:1234 /drive:E
//   /action:install /parent:1234 /drive:E /lang:0407
//   /action:videocard /parent:1234 /drive:E /card:2,3,1,566F6F646F6F32
// The card's description is written in hexadecimal, so no text of a library can break the line.
#pragma once
#include <windows.h>

#include <cstdint>

namespace Action {

// Room for a card's description, terminator included: the longest text the Video Card dialog reads.
constexpr size_t kDescriptionSize = 512;

enum class Kind { install, videoCard };
enum class Parsed { notAnAction, request, malformed };

struct Request {
    Kind kind = Kind::install;
    DWORD parent = 0;
    char drive = '\0';     // none when the source root starts with anything but a letter
    uint16_t language = 0; // none when the parent's texts name no language
    int32_t cardNumber = 0;
    int32_t majorVersion = 0;
    int32_t minorVersion = 0;
    char description[kDescriptionSize] = "";
};

// Room for the longest command line of a request, terminator included.
constexpr size_t kCommandLineSize = 112 + 2 * kDescriptionSize;

Parsed parse(const char* commandLine, Request& request);
// False when the request does not fit (a description longer than the box holds).
bool format(const Request& request, char* buffer, size_t capacity);

// In the elevated copy for a video card: records the card, as the Video Card dialog's OK does.
void recordCard(const Request& request);

// In the launcher without administrator rights: has an elevated copy do the action while owner
// waits, then reads the game record the copy left. A refusal of the rights changes nothing and
// is said in a message.
void askElevatedCopy(Request request, HWND owner);

} // namespace Action
