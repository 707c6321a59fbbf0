// What keeps the rights apart: the command line of an elevated copy (read back exactly, anything
// else refused), the suite guard of such a copy beside its parent launcher, and the library
// search that leaves out the current folder.
#include "Action.h"
#include "Core/MemTrack.h"
#include "Elevate.h"
#include "Program.h"
#include "Sandbox.h"
#include "Win.h"
#include "Win/DllSearch.h"
#include "Win/SuiteMtx.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// ---------------------------------------------------------------------------------------------
// The copy's command line

Action::Request cardRequest(const char* description)
{
    Action::Request request;
    request.kind = Action::Kind::videoCard;
    request.parent = 4000000000u;
    request.drive = 'e';
    request.cardNumber = 2;
    request.majorVersion = -1;
    request.minorVersion = INT32_MAX;
    strcpy(request.description, description);
    return request;
}

TEST(ActionLineTest, RequestsReadBackAsWritten)
{
    Action::Request install;
    install.parent = 1234;
    install.drive = 'M';
    Action::Request noDrive;
    noDrive.parent = 7;
    Action::Request german = install;
    german.language = 0x0407;
    Action::Request spanishCard = cardRequest("V");
    spanishCard.language = 0x0C0A;
    const struct {
        Action::Request request;
        const char* line;
    } cases[] = {
        {install, "/action:install /parent:1234 /drive:M"},
        {noDrive, "/action:install /parent:7"},
        // the language the parent speaks, where its texts name one
        {german, "/action:install /parent:1234 /drive:M /lang:0407"},
        {spanishCard, "/action:videocard /parent:4000000000 /drive:e /lang:0C0A /card:2,-1,2147483647,56"},
        // blanks, quotes, a comma and a Windows-1252 letter survive as hexadecimal
        {cardRequest("Voodoo2 \"3D\", \xE9t\xE9"),
         "/action:videocard /parent:4000000000 /drive:e /card:2,-1,2147483647,"
         "566F6F646F6F3220223344222C20E974E9"},
    };
    for (const auto& c : cases) {
        char line[Action::kCommandLineSize] = "canary";
        ASSERT_TRUE(Action::format(c.request, line, sizeof line));
        EXPECT_STREQ(line, c.line); // never a letter first: that would be a drive letter
        Action::Request read;
        ASSERT_EQ(Action::parse(line, read), Action::Parsed::request) << line;
        EXPECT_EQ(read.kind, c.request.kind);
        EXPECT_EQ(read.parent, c.request.parent);
        EXPECT_EQ(read.drive, c.request.drive);
        EXPECT_EQ(read.language, c.request.language);
        if (c.request.kind == Action::Kind::videoCard) {
            EXPECT_EQ(read.cardNumber, c.request.cardNumber);
            EXPECT_EQ(read.majorVersion, c.request.majorVersion);
            EXPECT_EQ(read.minorVersion, c.request.minorVersion);
            EXPECT_STREQ(read.description, c.request.description);
        }
    }
}

TEST(ActionLineTest, LongestDescriptionFitsAndTooSmallABufferIsRefused)
{
    Action::Request request = cardRequest(std::string(Action::kDescriptionSize - 1, 'x').c_str());
    request.parent = MAXDWORD;
    request.language = 0xFFFF;
    request.cardNumber = request.majorVersion = request.minorVersion = INT32_MIN; // the longest numbers
    char line[Action::kCommandLineSize];
    ASSERT_TRUE(Action::format(request, line, sizeof line)); // the longest text the box gives back
    Action::Request read;
    EXPECT_EQ(Action::parse(line, read), Action::Parsed::request);
    EXPECT_EQ(strlen(read.description), static_cast<size_t>(Action::kDescriptionSize - 1));

    char small[40];
    memset(small, '#', sizeof small);
    EXPECT_FALSE(Action::format(request, small, sizeof small - 1));
    EXPECT_EQ(small[sizeof small - 1], '#'); // nothing written past the size given
}

TEST(ActionLineTest, OnlyALineNamingAnActionExactlyIsARequest)
{
    std::string tooLong =
        "/action:videocard /parent:1 /card:1,1,1," + std::string(2 * Action::kDescriptionSize, '4');
    const struct {
        std::string line;
        Action::Parsed parsed;
    } cases[] = {
        {"", Action::Parsed::notAnAction},
        {"e", Action::Parsed::notAnAction}, // a player's drive letter
        {"D:\\Games", Action::Parsed::notAnAction},
        {"/other", Action::Parsed::notAnAction},
        {"  /action:install /parent:1  ", Action::Parsed::request},
        {"/action:uninstall /parent:1", Action::Parsed::malformed},
        {"/action:install", Action::Parsed::malformed},
        {"/action:install /parent:", Action::Parsed::malformed},
        {"/action:install /parent:4294967296", Action::Parsed::malformed},
        {"/action:install /parent:-1", Action::Parsed::malformed},
        {"/action:install /parent:1 /drive:1", Action::Parsed::malformed},
        {"/action:install /parent:1 /drive:", Action::Parsed::malformed},
        {"/action:install /parent:1 extra", Action::Parsed::malformed},
        {"/action:install /parent:1 /card:1,1,1,41", Action::Parsed::malformed},
        {"/action:videocard /parent:1", Action::Parsed::malformed},
        {"/action:videocard /parent:1 /card:1,1,41", Action::Parsed::malformed},
        {"/action:videocard /parent:1 /card:2147483648,1,1,41", Action::Parsed::malformed},
        {"/action:videocard /parent:1 /card:1,1,1,4", Action::Parsed::malformed},    // half a byte
        {"/action:videocard /parent:1 /card:1,1,1,4100", Action::Parsed::malformed}, // a zero byte
        {"/action:videocard /parent:1 /card:1,1,1,4G", Action::Parsed::malformed},
        {tooLong, Action::Parsed::malformed},
        {"/action:videocard /parent:1 /card:1,1,1,", Action::Parsed::request}, // an empty text
        {"/action:install /parent:1 /lang:0c0a", Action::Parsed::request},
        {"/action:videocard /parent:1 /drive:E /lang:0407 /card:1,1,1,41", Action::Parsed::request},
        {"/action:install /parent:1 /lang:407", Action::Parsed::malformed},
        {"/action:install /parent:1 /lang:04070", Action::Parsed::malformed},
        {"/action:install /parent:1 /lang:0000", Action::Parsed::malformed},
        {"/action:install /parent:1 /lang:04G7", Action::Parsed::malformed},
        {"/action:install /parent:1 /lang:", Action::Parsed::malformed},
        {"/action:install /parent:1 /lang:0407 /drive:E", Action::Parsed::malformed}, // drive first
    };
    for (const auto& c : cases) {
        Action::Request request;
        EXPECT_EQ(Action::parse(c.line.c_str(), request), c.parsed) << c.line;
    }
}

// ---------------------------------------------------------------------------------------------
// The suite guard of a copy

bool mutexExists(int index)
{
    HANDLE mutex = OpenMutexA(SYNCHRONIZE, FALSE, suiteMutexName(index));
    if (mutex)
        CloseHandle(mutex);
    return mutex != nullptr;
}

// A process of the given program that sits suspended until the test ends it.
class Suspended {
  public:
    explicit Suspended(const std::string& path)
    {
        std::string commandLine = "\"" + path + "\" --gtest_list_tests";
        STARTUPINFOA startup = {};
        startup.cb = sizeof startup;
        started_ = CreateProcessA(path.c_str(), &commandLine[0], nullptr, nullptr, FALSE, CREATE_SUSPENDED,
                                  nullptr, nullptr, &startup, &process_);
    }
    ~Suspended() { end(); }
    Suspended(const Suspended&) = delete;
    Suspended& operator=(const Suspended&) = delete;

    bool started() const { return started_ != FALSE; }
    DWORD id() const { return process_.dwProcessId; }
    void end()
    {
        if (!started_)
            return;
        TerminateProcess(process_.hProcess, 0);
        WaitForSingleObject(process_.hProcess, 10000);
        CloseHandle(process_.hThread);
        CloseHandle(process_.hProcess);
        started_ = FALSE;
    }

  private:
    BOOL started_ = FALSE;
    PROCESS_INFORMATION process_ = {};
};

std::string ownPath()
{
    char path[MAX_PATH];
    GetModuleFileNameA(nullptr, path, sizeof path);
    return path;
}

class CopyGuardTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        MemTrack::enable();
        // the parent launcher's own mutex, held as a launcher holds it
        parentMutex_ = CreateMutexA(nullptr, TRUE, suiteMutexName(kLauncherMutexIndex));
        ASSERT_NE(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS)) << "another launcher runs";
    }
    void TearDown() override
    {
        ReleaseMutex(parentMutex_);
        CloseHandle(parentMutex_);
    }

    bool guardFor(DWORD parent)
    {
        Action::Request request;
        request.parent = parent;
        return takeLauncherGuard(&request, guard_);
    }

    HANDLE parentMutex_ = nullptr;
    HeldMutex guard_;
};

TEST_F(CopyGuardTest, CopyRunsBesideItsParentLauncherOnly)
{
    Suspended sameProgram(ownPath()); // stands for the parent: the same program file, alive
    Suspended otherProgram(ui::buildPath("Companions/exitprobe.exe"));
    ASSERT_TRUE(sameProgram.started());
    ASSERT_TRUE(otherProgram.started());

    EXPECT_TRUE(Elevation::runsThisProgram(sameProgram.id()));
    EXPECT_FALSE(Elevation::runsThisProgram(otherProgram.id()));
    EXPECT_TRUE(guardFor(sameProgram.id()));          // the parent's mutex does not refuse its copy
    EXPECT_EQ(guard_.get(), nullptr);                 // and the copy takes none of its own
    EXPECT_FALSE(guardFor(otherProgram.id()));        // a parent that is another program does
    EXPECT_FALSE(guardFor(GetCurrentProcessId()));    // a copy naming itself is no copy
    EXPECT_FALSE(takeLauncherGuard(nullptr, guard_)); // nor is a launcher of the player's

    DWORD ended = sameProgram.id();
    sameProgram.end();
    EXPECT_FALSE(Elevation::runsThisProgram(ended));
    EXPECT_FALSE(guardFor(ended)); // a parent that has gone
    EXPECT_TRUE(mutexExists(kLauncherMutexIndex));
}

TEST_F(CopyGuardTest, AnyOtherSuiteProgramStillRefusesTheCopy)
{
    Suspended parent(ownPath());
    ASSERT_TRUE(parent.started());
    for (int index : {1, 3, 4, 5}) {
        SCOPED_TRACE(suiteMutexName(index));
        HANDLE other = CreateMutexA(nullptr, TRUE, suiteMutexName(index));
        EXPECT_FALSE(guardFor(parent.id()));
        ReleaseMutex(other);
        CloseHandle(other);
        EXPECT_TRUE(mutexExists(kLauncherMutexIndex)); // the parent's is left alone
    }
    HANDLE directX = CreateMutexA(nullptr, TRUE, suiteMutexName(kDirectXInstallerMutexIndex));
    EXPECT_TRUE(guardFor(parent.id())); // as for the launcher, the DirectX installer does not count
    ReleaseMutex(directX);
    CloseHandle(directX);
}

// ---------------------------------------------------------------------------------------------
// The library search

TEST(DllSearchDeathTest, LibrariesComeNeitherFromTheCurrentNorTheProgramFolder)
{
    sandbox::TempDir work;
    std::string planted = work.file("planted.dll");
    ASSERT_TRUE(CopyFileA(ui::buildPath("Companions/testgl.dll").c_str(), planted.c_str(), FALSE));
    EXPECT_EXIT(
        {
            SetCurrentDirectoryA(work.path().c_str());
            bool restricted = restrictLibrarySearch();
            SetLastError(0xdeadbeef);
            HMODULE byName = LoadLibraryA("planted.dll");
            DWORD error = GetLastError();
            HMODULE byPath = LoadLibraryA(planted.c_str());
            fprintf(stderr, "restricted %d byName %d error %lu byPath %d\n", restricted, byName != nullptr,
                    error, byPath != nullptr);
            exit(0);
        },
        ::testing::ExitedWithCode(0), "restricted 1 byName 0 error 126 byPath 1");
    ASSERT_TRUE(SetCurrentDirectoryA(work.path().c_str()));
    HMODULE unrestricted = LoadLibraryA("planted.dll"); // where the platform's default search takes it
    EXPECT_NE(unrestricted, nullptr);
    FreeLibrary(unrestricted);
    SetCurrentDirectoryA(ui::buildPath("").c_str());
}

} // namespace
