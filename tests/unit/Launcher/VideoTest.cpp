// Renderer probing and the Video Card Selection dialog, run in-process against real renderer
// libraries: copies of the configurable test renderer (Companions/Renderers/GlTest.cpp) and our
// OpenGL, Direct3D 9 and software renderers, in a sandbox install folder.
#include "Video.h"

#include "Core/MemTrack.h"
#include "ElevatedCopy.h"
#include "Engine/RegGame.h"
#include "Engine/Translate.h"
#include "GlList.h"
#include "GlProbe.h"
#include "Program.h"
#include "Sandbox.h"
#include "Startup.h"
#include "UiDriver.h"
#include "Win/AppInst.h"
#include "Win/Handles.h"
#include "Win/HwndStck.h"
#include "resource.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using sandbox::kGameKey;

// The four video card values as the registry holds them.
struct Saved {
    // Each field keeps its starting value when its registry value cannot be read, so a missing
    // value shows in the comparison.
    std::string description;
    DWORD number;
    DWORD major;
    DWORD minor;
    // Lets EXPECT_EQ compare whole records.
    bool operator==(const Saved& other) const
    {
        return description == other.description && number == other.number && major == other.major &&
               minor == other.minor;
    }
};

// Used by googletest to print a Saved in failure messages.
void PrintTo(const Saved& saved, std::ostream* out)
{
    *out << "\"" << saved.description << "\" card " << saved.number << " version " << saved.major << "."
         << saved.minor;
}

// Reads the four values directly from the registry key, not from RegGame's record in memory, so
// tests can tell what was saved from what is only held for this run.
Saved savedRecord()
{
    Saved saved = {"<missing>", 0xdeadbeef, 0xdeadbeef, 0xdeadbeef};
    char text[1024];
    DWORD size = sizeof text;
    if (RegGetValueA(HKEY_LOCAL_MACHINE, kGameKey, "Video Card Description:", RRF_RT_REG_SZ, nullptr, text,
                     &size) == ERROR_SUCCESS)
        saved.description = text;
    const std::pair<const char*, DWORD*> numbers[] = {{"Video Card Number", &saved.number},
                                                      {"Video Card Major Version:", &saved.major},
                                                      {"Video Card Minor Version:", &saved.minor}};
    for (const auto& number : numbers) {
        // Reset on each pass because RegGetValueA writes the byte count it returned back into
        // size.
        size = sizeof(DWORD);
        RegGetValueA(HKEY_LOCAL_MACHINE, kGameKey, number.first, RRF_RT_REG_DWORD, nullptr, number.second,
                     &size);
    }
    return saved;
}

// The expected notice text: a tab, four sentences joined by two spaces, CRLF, a tab and the last
// line.
std::string cardNotice()
{
    return std::string("\t") + getText(Str::cardNoticeFirst) + "  " + getText(Str::cardNoticeSecond) + "  " +
           getText(Str::cardNoticeThird) + "  " + getText(Str::cardNoticeFourth) + "\r\n\t" +
           getText(Str::cardNoticeLastLine);
}

// Parses the digits after the three-character prefix: "gl_12.dll" gives 12, since atoi stops at
// the dot.
int numberOf(const std::string& name)
{
    return atoi(name.c_str() + 3);
}

HWND cardBox(HWND dialog)
{
    return GetDlgItem(dialog, IDC_VIDEO_CARD_LIST);
}

std::string cardText(HWND dialog)
{
    return ui::itemText(dialog, IDC_VIDEO_CARD_LIST);
}

// Reads the combo box items in their list order, which reflects the box's own sorting.
std::vector<std::string> cardItems(HWND dialog)
{
    std::vector<std::string> items;
    LRESULT count = SendMessageA(cardBox(dialog), CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        char item[256] = "";
        SendMessageA(cardBox(dialog), CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(item));
        items.push_back(item);
    }
    return items;
}

// Walks the list from its head along next.
std::vector<std::string> listedDescriptions(const RendererList& list)
{
    std::vector<std::string> descriptions;
    for (const RendererEntry* entry = list.head(); entry; entry = entry->next)
        descriptions.push_back(entry->description);
    return descriptions;
}

// An install folder holding copies of renderer builds, each with its settings file beside it.
class RendererFolder {
  public:
    explicit RendererFolder(std::string path) : path_(std::move(path)) {}

    // Copies a built library from the Companions folder under name and writes its settings beside
    // it, e.g. gl_5.dll gets gl_5.txt; an empty settings text leaves the test renderer on its
    // defaults.
    void add(const std::string& name, const std::string& settings = "",
             const std::string& build = "testgl.dll")
    {
        ASSERT_TRUE(CopyFileA(ui::buildPath("Companions/" + build).c_str(), file(name).c_str(), FALSE))
            << name;
        sandbox::writeFile(sibling(name, ".txt"), settings);
    }
    void settings(const std::string& name, const std::string& text)
    {
        sandbox::writeFile(sibling(name, ".txt"), text);
    }
    // Deletes the library, its settings and its call log, so a later add starts with an empty log;
    // failures of DeleteFileA are ignored.
    void remove(const std::string& name)
    {
        DeleteFileA(file(name).c_str());
        DeleteFileA(sibling(name, ".txt").c_str());
        DeleteFileA(sibling(name, ".log").c_str());
    }
    // The call log the test renderer writes beside itself, one call per line.
    std::string calls(const std::string& name) const { return sandbox::readFile(sibling(name, ".log")); }
    // Whether the library at this full path is still loaded into this process.
    bool loaded(const std::string& name) const { return GetModuleHandleA(file(name).c_str()) != nullptr; }
    std::string file(const std::string& name) const { return path_ + name; }

    // The libraries in the order the directory search returns them.
    std::vector<std::string> searchOrder() const
    {
        std::vector<std::string> names;
        WIN32_FIND_DATAA found;
        FindHandle search(FindFirstFileA(file("gl_*.dll").c_str(), &found));
        if (search.valid()) {
            do
                names.push_back(found.cFileName);
            while (FindNextFileA(search.get(), &found));
        }
        return names;
    }

  private:
    // Replaces the text from the last dot on: ("gl_5.dll", ".log") gives gl_5.log.
    std::string sibling(const std::string& name, const char* extension) const
    {
        return file(name.substr(0, name.rfind('.')) + extension);
    }
    std::string path_;
};

// Points the install directory at the temporary folder so the renderer search runs in the sandbox.
class VideoTest : public StartupTest {
  protected:
    void SetUp() override
    {
        StartupTest::SetUp();
        RegGame::setInstallDirectory(dir.path().c_str());
    }

    // The card description in the in-memory record, in contrast to savedRecord's registry read.
    static std::string recordedCard() { return RegGame::record().videoCardDescription; }

    // Runs the dialog: inspect runs on it, then button closes it.
    void runDialog(const std::function<void(HWND)>& inspect, int button)
    {
        driver.expect(getText(Str::videoCardCaption), [inspect, button](HWND dialog) {
            inspect(dialog);
            ui::press(dialog, button);
        });
    }

    sandbox::CleanRegistry registry;
    sandbox::TempDir dir;
    // Built from dir's path, so it must stay declared after dir.
    RendererFolder folder{dir.path()};
    ui::UiDriver driver;
};

// Death tests share one fixed folder that the parent removes: the child process dies before
// any clean-up of its own.
class VideoDeathTest : public StartupTest {
  protected:
    // CreateDirectoryA failing on an existing folder is ignored; TearDown removes the tree in the
    // parent process.
    void SetUp() override
    {
        StartupTest::SetUp();
        CreateDirectoryA(path_.c_str(), nullptr);
        RegGame::setInstallDirectory(path_.c_str());
    }
    void TearDown() override
    {
        sandbox::removeTree(path_);
        StartupTest::TearDown();
    }

    // GetTempPathA's result ends in a backslash, so the folder name is appended directly.
    static std::string fixedFolder()
    {
        char base[MAX_PATH];
        GetTempPathA(sizeof base, base);
        return std::string(base) + "ashkeld-video-death\\";
    }

    std::string path_ = fixedFolder();
    RendererFolder folder{path_};
};

// Filling the table with 0xAB first means any slot fillGlServices left unwritten would fail the
// null and equality checks.
TEST_F(VideoTest, ServicesTableOffersTrackedMemoryAndIdleSlots)
{
    GlServices services;
    memset(&services, 0xAB, sizeof services);
    Video::fillGlServices(services);
    // slots 3 and 4 are one function that does nothing; 5 to 17 are null
    ASSERT_NE(services.reserved3, nullptr);
    EXPECT_EQ(services.reserved3, services.reserved4);
    // Called once to show the shared idle function runs.
    services.reserved3();
    for (auto slot : services.unused)
        EXPECT_EQ(slot, nullptr);
    // slot 0 hands out a tracked block, slot 1 takes it back
    unsigned live = MemTrack::liveBytes();
    // allocate takes a size plus the caller's file and line; live bytes rise by exactly the
    // requested 24.
    auto* block = static_cast<unsigned char*>(services.allocate(24, "Lib.cpp", 77));
    EXPECT_EQ(MemTrack::liveBytes(), live + 24);
    EXPECT_EQ(block[0], MemTrack::kFreshFill);
    services.release(block);
    EXPECT_EQ(MemTrack::liveBytes(), live);
}

TEST_F(VideoDeathTest, LibraryBlocksAreChargedToTheLibrarysFileAndLine)
{
    EXPECT_EXIT(
        {
            ui::dismissBoxesToStderr();
            GlServices services;
            Video::fillGlServices(services);
            void* block = services.allocate(24, "Lib.cpp", 77);
            services.release(block);
            services.release(block);
        },
        ::testing::ExitedWithCode(3),
        "BOX\\[Fatal\\]: MemTrack::del double delete: \\w+ 00000024 00000077 Lib.cpp");
}

// GCC's pointer to a virtual member holds 1 + the byte offset of its slot in the table.
template <class Member> ptrdiff_t slotOf(Member member)
{
    ptrdiff_t raw;
    // Only the first word of the member pointer is read, which holds the slot value.
    memcpy(&raw, &member, sizeof raw);
    return (raw - 1) / static_cast<ptrdiff_t>(sizeof(void*));
}

using DescribeSlot = void(__attribute__((thiscall)) *)(void* self, RendererInfo* info);
using DetectSlot = unsigned char(__attribute__((thiscall)) *)(void* self, int32_t options);

// Checks the header's slot constants against the compiler's own layout, then drives a loaded
// library's object purely through its table.
TEST_F(VideoTest, DescribeAndDetectSitInSlotsOneAndTwo)
{
    EXPECT_EQ(slotOf(&GlRenderer::describe), kDescribeSlot);
    EXPECT_EQ(slotOf(&GlRenderer::detect), kDetectSlot);

    // A library's object answers calls made by slot position with the member-call convention.
    folder.add("gl_5.dll", "description=Raw Slots\nmajor=3\nminor=7\npriority=11\ndetect=1\n");
    {
        LibraryHandle library(LoadLibraryA(folder.file("gl_5.dll").c_str()));
        ASSERT_NE(library.get(), nullptr);
        auto initGl = reinterpret_cast<InitGlFunction>(GetProcAddress(library.get(), "InitGl"));
        auto createGl = reinterpret_cast<CreateGlFunction>(GetProcAddress(library.get(), "CreateGl"));
        auto destroyGl = reinterpret_cast<DestroyGlFunction>(GetProcAddress(library.get(), "DestroyGl"));
        GlServices services;
        Video::fillGlServices(services);
        initGl(&services);
        void* object = createGl();
        ASSERT_NE(object, nullptr);
        // The object's first word points to its table of virtual functions.
        void** table = *static_cast<void***>(object);
        // Called with options 0; the settings make detect answer 1.
        EXPECT_EQ(reinterpret_cast<DetectSlot>(table[kDetectSlot])(object, 0), 1);
        RendererInfo info = {};
        reinterpret_cast<DescribeSlot>(table[kDescribeSlot])(object, &info);
        EXPECT_STREQ(info.description, "Raw Slots");
        EXPECT_EQ(info.majorVersion, 3);
        EXPECT_EQ(info.minorVersion, 7);
        EXPECT_EQ(info.priority, 11);
        destroyGl(static_cast<GlRenderer*>(object));
    }
    EXPECT_EQ(folder.calls("gl_5.dll"), "InitGl\nCreateGl\ndetect 0\ndescribe\nDestroyGl tracked\nunload\n");
}

// Each case rebuilds gl_5 from scratch so the log holds only that probe; whatever detect or
// CreateGl answers, DestroyGl is called and the library is unloaded.
TEST_F(VideoTest, ProbeAsksInOrderAndAlwaysUnloads)
{
    struct Case {
        const char* settings;
        bool usable;
        const char* calls;
    };
    const Case cases[] = {
        {"description=Fine\nmajor=2\nminor=5\npriority=7\n", true,
         "InitGl\nCreateGl\ndetect 0\ndescribe\nDestroyGl tracked\nunload\n"},
        // detect answering 0, or anything but 1, leaves describe out
        {"detect=0\n", false, "InitGl\nCreateGl\ndetect 0\nDestroyGl tracked\nunload\n"},
        {"detect=2\n", false, "InitGl\nCreateGl\ndetect 0\nDestroyGl tracked\nunload\n"},
        // no object: DestroyGl still gets its null
        {"create=null\n", false, "InitGl\nCreateGl\nDestroyGl null\nunload\n"},
    };
    std::string path = folder.file("gl_5.dll");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings);
        folder.remove("gl_5.dll");
        folder.add("gl_5.dll", c.settings);
        // Filled only for a usable library and released with MT_FREE after each case.
        char* description = nullptr;
        int32_t major = -1, minor = -1, priority = -1;
        EXPECT_EQ(Video::vOE(path.c_str(), &description, &major, &minor, &priority), c.usable);
        EXPECT_EQ(folder.calls("gl_5.dll"), c.calls);
        EXPECT_FALSE(folder.loaded("gl_5.dll"));
        if (c.usable) {
            EXPECT_STREQ(description, "Fine");
            EXPECT_EQ(major, 2);
            EXPECT_EQ(minor, 5);
            EXPECT_EQ(priority, 7);
        }
        MT_FREE(description);
    }
    // a file that is no library is passed over in silence
    sandbox::writeFile(path, "not a library");
    char* description = nullptr;
    int32_t major, minor, priority;
    EXPECT_FALSE(Video::vOE(path.c_str(), &description, &major, &minor, &priority));
    EXPECT_EQ(description, nullptr);
}

// A bare name, a relative path and a root-relative path are all refused, even though the current
// directory would resolve them; the empty log shows the library was never loaded.
TEST_F(VideoTest, LibraryIsLoadedOnlyByItsFullPath)
{
    folder.add("gl_5.dll", "description=Fine\n");
    SetCurrentDirectoryA(dir.path().c_str()); // where a name alone would find it
    for (const char* path : {"gl_5.dll", ".\\gl_5.dll", "\\gl_5.dll"}) {
        char* description = nullptr;
        int32_t major = -1, minor = -1, priority = -1;
        EXPECT_FALSE(Video::vOE(path, &description, &major, &minor, &priority)) << path;
        EXPECT_EQ(description, nullptr) << path;
    }
    EXPECT_EQ(folder.calls("gl_5.dll"), ""); // never loaded
    // Restores the working directory to the build folder for later tests.
    SetCurrentDirectoryA(ui::buildPath("").c_str());
}

// With no gl_*.dll present the search fails, the record keeps its defaults Software and card 6,
// and no key is written.
TEST_F(VideoTest, NoLibraryFindsNothingAndChangesNothing)
{
    sandbox::writeFile(folder.file("gl.txt"), "not a renderer"); // outside the pattern
    EXPECT_FALSE(autoSelectRenderer());
    EXPECT_EQ(recordedCard(), "Software");
    EXPECT_EQ(RegGame::record().videoCardNumber, 6);
    EXPECT_FALSE(sandbox::keyExists(kGameKey)); // nothing saved
}

// Priorities are swapped between passes, so the winner follows priority and not file order; the
// card number comes from the file name, e.g. Four in gl_4 is card 4.
TEST_F(VideoTest, HighestPriorityIsRecordedWhateverTheFileOrder)
{
    for (bool fourFirst : {true, false}) {
        SCOPED_TRACE(fourFirst ? "gl_4 has 9" : "gl_7 has 9");
        folder.add("gl_4.dll",
                   std::string("description=Four\nmajor=4\nminor=1\npriority=") + (fourFirst ? "9" : "5"));
        folder.add("gl_7.dll",
                   std::string("description=Seven\nmajor=7\nminor=2\npriority=") + (fourFirst ? "5" : "9"));
        unsigned blocks = MemTrack::liveBlocks();
        EXPECT_TRUE(autoSelectRenderer());
        EXPECT_EQ(savedRecord(), fourFirst ? (Saved{"Four", 4, 4, 1}) : (Saved{"Seven", 7, 7, 2}));
        // Live block count returns to its level before the probe.
        EXPECT_EQ(MemTrack::liveBlocks(), blocks); // the list is released again
        folder.remove("gl_4.dll");
        folder.remove("gl_7.dll");
    }
}

// With every priority equal to 4, the list holds the libraries newest first, the callback hears
// them in search order, and the best is the one found last.
TEST_F(VideoTest, ListRunsNewestFirstAndEqualPrioritiesGoToTheLibraryFoundLast)
{
    for (const char* name : {"gl_3.dll", "gl_4.dll", "gl_5.dll"})
        folder.add(name, std::string("priority=4\ndescription=Card ") + name);
    std::vector<std::string> order = folder.searchOrder();
    ASSERT_EQ(order.size(), 3u);

    RendererList list;
    std::vector<std::string> heard; // what the dialog's box is filled with, in this order
    enumerateRenderers(
        list,
        [](const RendererEntry& entry, void* context) {
            static_cast<std::vector<std::string>*>(context)->push_back(entry.description);
        },
        &heard);
    EXPECT_EQ(listedDescriptions(list),
              (std::vector<std::string>{"Card " + order[2], "Card " + order[1], "Card " + order[0]}));
    EXPECT_EQ(heard, (std::vector<std::string>{"Card " + order[0], "Card " + order[1], "Card " + order[2]}));
    ASSERT_NE(pickBest(list), nullptr);
    EXPECT_EQ(pickBest(list)->number, numberOf(order[2]));
    list.clear();
    // After clear the list is empty and pickBest returns null.
    EXPECT_EQ(pickBest(list), nullptr); // an empty list has no best

    EXPECT_TRUE(autoSelectRenderer());
    // The automatic choice saves the same last-found library.
    EXPECT_EQ(savedRecord().number, static_cast<DWORD>(numberOf(order[2])));
}

// The card number is the first run of digits: "gl_12a" gives 12, "gl_007" gives 7 and "gl_4_5"
// gives 4, up to the largest 32-bit signed value.
TEST_F(VideoTest, CardNumberIsTheFirstRunOfDigits)
{
    const std::pair<const char*, int> names[] = {
        {"gl_3.dll", 3},
        {"gl_12a.dll", 12},
        {"gl_007.dll", 7},
        {"gl_4_5.dll", 4},
        {"gl_2147483647.dll", 2147483647},
    };
    for (const auto& name : names)
        EXPECT_EQ(Video::extractFilename(name.first), name.second) << name.first;

    // the number a listed library gets
    folder.add("gl_12a.dll");
    // A listed library carries the number from its file name.
    RendererList list;
    enumerateRenderers(list);
    ASSERT_NE(list.head(), nullptr);
    EXPECT_EQ(list.head()->number, 12);
}

// Each bad name ends the process with exit code 3 and a VID 6 report quoting the name; 2147483648
// is one past the largest 32-bit signed value.
TEST_F(VideoDeathTest, FileNameWithoutAUsableNumberIsFatal)
{
    // no digit; digits with nothing after them; a number past 32 bits
    for (const char* name : {"gl_x.dll", "gl_5", "gl_2147483648.dll"}) {
        EXPECT_EXIT(
            {
                ui::dismissBoxesToStderr();
                Video::extractFilename(name);
            },
            ::testing::ExitedWithCode(3),
            std::string("BOX\\[Fatal\\]: \\(VID \\(6\\)\\) Video::extractFilename bad filename: '") + name +
                "'")
            << name;
    }
    // a usable library named so ends the probe
    folder.add("gl_x.dll");
    // A probed library named gl_x.dll reaches the same fatal report during the automatic choice.
    EXPECT_EXIT(
        {
            ui::dismissBoxesToStderr();
            autoSelectRenderer();
        },
        ::testing::ExitedWithCode(3),
        "BOX\\[Fatal\\]: \\(VID \\(6\\)\\) Video::extractFilename bad filename: 'gl_x.dll'");
}

// Each build lacks one or more entry points; the report names the first missing one in the look-up
// order and the library's path.
TEST_F(VideoDeathTest, MissingEntryPointIsFatalInTheLookUpOrder)
{
    const std::pair<const char*, const char*> builds[] = {
        {"testgl_no_create.dll", "\\(VID \\(3\\)\\) Video::vOE create failed"},
        {"testgl_no_destroy.dll", "\\(VID \\(4\\)\\) Video::vOE destroy failed"},
        {"testgl_no_init.dll", "\\(VID \\(5\\)\\) Video::vOE init failed"},
        // CreateGl is looked up before DestroyGl, and DestroyGl before InitGl
        {"testgl_no_destroy_init.dll", "\\(VID \\(4\\)\\) Video::vOE destroy failed"},
        {"testgl_no_create_destroy_init.dll", "\\(VID \\(3\\)\\) Video::vOE create failed"},
    };
    for (const auto& build : builds) {
        folder.remove("gl_1.dll");
        folder.add("gl_1.dll", "", build.first);
        EXPECT_EXIT(
            {
                ui::dismissBoxesToStderr();
                autoSelectRenderer();
            },
            ::testing::ExitedWithCode(3), std::string("BOX\\[Fatal\\]: ") + build.second + " '.*gl_1\\.dll'")
            << build.first;
    }
}

TEST_F(VideoDeathTest, LibraryReachesTheFatalReportThroughItsServices)
{
    // The settings make the test renderer raise a fatal report through its services during detect,
    // and the report names the library.
    folder.add("gl_1.dll", "fatal=detect\n");
    EXPECT_EXIT(
        {
            ui::dismissBoxesToStderr();
            autoSelectRenderer();
        },
        ::testing::ExitedWithCode(3), "BOX\\[Fatal\\]: testgl: fatal in detect \\(gl_1.dll\\)");
}

TEST_F(VideoTest, FileNameLongerThanThePathRoomIsSkipped)
{
    // "gl_1" plus 55 characters plus ".dll" is 4 + 55 + 4 = 63 characters, exactly kFileNameRoom;
    // the other name is one longer.
    std::string fits = "gl_1" + std::string(55, 'a') + ".dll";    // 63 characters
    std::string tooLong = "gl_3" + std::string(56, 'b') + ".dll"; // 64
    ASSERT_EQ(fits.size(), static_cast<size_t>(Video::kFileNameRoom));
    folder.add(fits, "description=Fits\n");
    folder.add(tooLong, "description=Too Long\n");
    RendererList list;
    enumerateRenderers(list);
    EXPECT_EQ(listedDescriptions(list), std::vector<std::string>{"Fits"});
    // The longer name is skipped without being loaded.
    EXPECT_EQ(folder.calls(tooLong), ""); // never loaded
}

// Every live byte left by probing belongs to a listed entry: the entry itself plus its description
// and NUL; the detect=0 library leaves nothing.
TEST_F(VideoTest, ProbesLeaveOnlyTheListEntriesWhichTheListGivesBack)
{
    folder.add("gl_4.dll", "description=Kept\n");
    folder.add("gl_5.dll", "detect=0\n");
    folder.add("gl_7.dll", "description=Also Kept\n");
    unsigned before = MemTrack::liveBytes();
    {
        RendererList list;
        enumerateRenderers(list);
        unsigned listed = 0;
        for (const RendererEntry* entry = list.head(); entry; entry = entry->next)
            listed += sizeof(RendererEntry) + strlen(entry->description) + 1;
        EXPECT_EQ(listedDescriptions(list).size(), 2u);
        EXPECT_EQ(MemTrack::liveBytes(), before + listed);
        // Every probed library, usable or not, has been unloaded again.
        for (const char* name : {"gl_4.dll", "gl_5.dll", "gl_7.dll"})
            EXPECT_FALSE(folder.loaded(name)) << name;
        list.clear();
        EXPECT_EQ(MemTrack::liveBytes(), before);
        EXPECT_EQ(list.head(), nullptr);
        enumerateRenderers(list);
        enumerateRenderers(list); // a new listing gives back the one it replaces
        EXPECT_EQ(MemTrack::liveBytes(), before + listed);
    }
    // The list's destructor releases its entries.
    EXPECT_EQ(MemTrack::liveBytes(), before); // and the list its entries as it ends
}

// An earlier Old Card 9 record is replaced by the software renderer's defaults, since only gl_6
// remains usable under the null graphics driver.
TEST_F(VideoTest, WithoutGraphicsOurLibrariesLeaveTheSoftwareRenderer)
{
    RegGame::setVideoCardDescription("Old Card");
    RegGame::setVideoCardNumber(9);
    for (const char* name : {"gl_2.dll", "gl_3.dll", "gl_6.dll"})
        ASSERT_TRUE(CopyFileA(ui::buildPath(std::string("Companions/") + name).c_str(),
                              folder.file(name).c_str(), FALSE));
    // the null graphics driver offers neither an OpenGL pixel format nor Direct3D 9
    for (const char* name : {"gl_2.dll", "gl_3.dll"}) {
        char* description = nullptr;
        int32_t major, minor, priority;
        EXPECT_FALSE(Video::vOE(folder.file(name).c_str(), &description, &major, &minor, &priority)) << name;
        EXPECT_FALSE(folder.loaded(name)) << name;
    }
    EXPECT_TRUE(autoSelectRenderer());
    EXPECT_EQ(savedRecord(), (Saved{"Software", 6, 1, 0})); // the record's own defaults
}

// The automatic choice shows the card notice only when the chosen card number is 2; gl_12 shows
// none even though its digits begin with 1.
TEST_F(VideoTest, AutomaticChoiceShowsTheCardNoticeForCardTwoOnly)
{
    for (const char* name : {"gl_2.dll", "gl_12.dll", "gl_6.dll"}) {
        SCOPED_TRACE(name);
        // True only for gl_2.dll, whose number is 2.
        bool notice = numberOf(name) == 2;
        folder.add(name, "description=Auto\n");
        if (notice)
            driver.expectBox(getText(Str::cardNoticeCaption), cardNotice(), IDOK);
        EXPECT_TRUE(autoSelectRenderer());
        EXPECT_TRUE(driver.allMet());
        EXPECT_EQ(savedRecord().number, static_cast<DWORD>(numberOf(name)));
        folder.remove(name);
    }
}

// kernel32.dll as the application instance holds no such dialog resource, so creating the dialog
// fails with -1 and the report exits with code 3.
TEST_F(VideoDeathTest, DialogThatCannotBeCreatedIsFatal)
{
    EXPECT_EXIT(
        {
            ui::dismissBoxesToStderr();
            setAppInstance(GetModuleHandleA("kernel32.dll")); // holds no dialog 106
            selectVideoCard();
        },
        ::testing::ExitedWithCode(3), "BOX\\[Fatal\\]: \\(VID \\(1\\)\\) Video !create DialogBox \\(-1\\)");
}

// One control of a DIALOG template as the resource holds it.
struct TemplateItem {
    // Field layout of one parsed control, compared whole by EXPECT_EQ.
    int id;
    DWORD style;
    short x, y, cx, cy;
    std::string className; // lower case, whether stored as a name or as a predefined atom
    bool operator==(const TemplateItem& o) const
    {
        return id == o.id && style == o.style && x == o.x && y == o.y && cx == o.cx && cy == o.cy &&
               className == o.className;
    }
};

void PrintTo(const TemplateItem& item, std::ostream* out)
{
    *out << "id " << item.id << " style 0x" << std::hex << item.style << std::dec << " at " << item.x << ","
         << item.y << " " << item.cx << "x" << item.cy << " class " << item.className;
}

// Steps over a text field of a template: 0xFFFF and an ordinal, or a NUL-terminated string.
const WORD* skipField(const WORD* at)
{
    if (*at == 0xFFFF)
        return at + 2;
    while (*at++)
        ;
    return at;
}

// Converts a UTF-16 template string to the ANSI code page, cut to 256 bytes.
std::string narrow(const WORD* text)
{
    char converted[256] = "";
    WideCharToMultiByte(CP_ACP, 0, reinterpret_cast<const wchar_t*>(text), -1, converted, sizeof converted,
                        nullptr, nullptr);
    return converted;
}

// Control entries in a DIALOG template start on DWORD boundaries: an address ending in 0x1A rounds
// up to 0x1C.
const WORD* alignToDword(const WORD* at)
{
    return reinterpret_cast<const WORD*>((reinterpret_cast<uintptr_t>(at) + 3) & ~uintptr_t(3));
}

// Parses the classic DIALOG resource by hand: header, menu, class, title, the font size and face
// that DS_SETFONT adds, then each control.
TEST_F(VideoTest, TemplateHasItsControlsStylesAndSizes)
{
    HRSRC found = FindResourceA(nullptr, MAKEINTRESOURCEA(IDD_VIDEO_CARD), RT_DIALOG);
    ASSERT_NE(found, nullptr);
    auto* dialog = static_cast<const DLGTEMPLATE*>(LockResource(LoadResource(nullptr, found)));
    EXPECT_EQ(dialog->style,
              static_cast<DWORD>(DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU));
    EXPECT_EQ(dialog->cx, 186);
    EXPECT_EQ(dialog->cy, 92);
    ASSERT_EQ(dialog->cdit, 4);
    const WORD* at = skipField(skipField(reinterpret_cast<const WORD*>(dialog + 1))); // menu, class
    EXPECT_EQ(narrow(at), "Video Card Selection");
    at = skipField(at);
    EXPECT_EQ(*at, 8); // font size, then the face
    EXPECT_EQ(narrow(at + 1), "MS Sans Serif");
    at = skipField(at + 1);
    std::vector<TemplateItem> items;
    for (int i = 0; i < dialog->cdit; ++i) {
        auto* item = reinterpret_cast<const DLGITEMTEMPLATE*>(alignToDword(at));
        // The fixed part of a control entry is 18 bytes: style, extended style, four coordinates
        // and a WORD id.
        at = reinterpret_cast<const WORD*>(reinterpret_cast<const char*>(item) + 18);
        // A control class is either a name or 0xFFFF and a predefined atom: 0x80 button, 0x82
        // static, 0x85 combo box.
        std::string className = at[0] != 0xFFFF ? narrow(at)
                                : at[1] == 0x80 ? "button"
                                : at[1] == 0x82 ? "static"
                                : at[1] == 0x85 ? "combobox"
                                                : "atom";
        for (char& c : className)
            c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
        at = skipField(skipField(at)); // class, text
        // The first word of the creation data is its size in bytes; the pointer skips that word
        // plus the data.
        at += 1 + *at / sizeof(WORD);  // creation data
        // WS_CHILD and WS_VISIBLE are masked out of the stored style before comparing.
        items.push_back({item->id, item->style & ~static_cast<DWORD>(WS_CHILD | WS_VISIBLE), item->x, item->y,
                         item->cx, item->cy, className});
    }
    const std::vector<TemplateItem> expected = {
        {IDC_VIDEO_CARD_LABEL, SS_LEFT | WS_GROUP, 10, 5, 95, 8, "static"},
        {IDC_VIDEO_CARD_LIST, CBS_DROPDOWN | CBS_SORT | WS_VSCROLL | WS_TABSTOP, 10, 20, 165, 61, "combobox"},
        {IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 23, 70, 50, 14, "button"},
        {IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 113, 70, 50, 14, "button"},
    };
    EXPECT_EQ(items, expected);
}

// Descriptions are sorted ignoring letter case, so alpha comes before Beta; the recorded card is
// preselected and the dialog heads the owner stack only while open.
TEST_F(VideoTest, DialogShowsItsTextsAndTheSortedList)
{
    folder.add("gl_4.dll", "description=Beta\n");
    folder.add("gl_5.dll", "description=alpha\n");
    folder.add("gl_7.dll", "description=Gamma\n");
    RegGame::setVideoCardDescription("Beta");
    runDialog(
        [](HWND dialog) {
            EXPECT_EQ(ui::itemText(dialog, IDC_VIDEO_CARD_LABEL), getText(Str::videoCardListLabel));
            EXPECT_EQ(ui::itemText(dialog, IDOK), getText(Str::videoCardOkLabel));
            EXPECT_EQ(ui::itemText(dialog, IDCANCEL), getText(Str::videoCardCancelLabel));
            EXPECT_EQ(HwndStack::top(), dialog); // owns the boxes while open
            // listed in alphabetical order whatever the search order
            EXPECT_EQ(cardItems(dialog), (std::vector<std::string>{"alpha", "Beta", "Gamma"}));
            EXPECT_EQ(cardText(dialog), "Beta");
        },
        IDCANCEL);
    unsigned live = MemTrack::liveBytes();
    selectVideoCard();
    EXPECT_TRUE(driver.allMet());
    EXPECT_EQ(HwndStack::count(), 1);       // taken off the owner stack again
    // Opening and closing the dialog leaves no listed entries behind.
    EXPECT_EQ(MemTrack::liveBytes(), live); // and the listed renderers given back
}

// A recorded description that matches a listed one only in letter case selects the listed spelling
// but changes nothing, neither the record in memory nor the registry.
TEST_F(VideoTest, RecordedCardDifferingInCaseIsSelectedWithoutApplying)
{
    folder.add("gl_4.dll", "description=Test Renderer\npriority=1\n");
    folder.add("gl_5.dll", "description=Better\npriority=9\n");
    RegGame::setVideoCardDescription("TEST RENDERER");
    RegGame::setVideoCardNumber(42);
    std::string shown;
    runDialog([&](HWND dialog) { shown = cardText(dialog); }, IDCANCEL);
    selectVideoCard();
    EXPECT_EQ(shown, "Test Renderer");
    EXPECT_EQ(recordedCard(), "TEST RENDERER");
    EXPECT_EQ(RegGame::record().videoCardNumber, 42);
    EXPECT_FALSE(sandbox::keyExists(kGameKey));
}

// A recorded card missing from the list is replaced by the highest-priority card when the dialog
// opens, so the registry already holds Fast before any button is pressed.
TEST_F(VideoTest, UnlistedRecordedCardIsReplacedByTheBestAtOnce)
{
    folder.add("gl_4.dll", "description=Slow\npriority=5\nmajor=2\nminor=1\n");
    folder.add("gl_7.dll", "description=Fast\npriority=9\nmajor=3\nminor=4\n");
    std::string shown;
    Saved whileOpen;
    runDialog(
        [&](HWND dialog) {
            shown = cardText(dialog);
            whileOpen = savedRecord();
        },
        IDCANCEL);
    selectVideoCard(); // the record holds the default "Software"
    EXPECT_EQ(shown, "Fast");
    EXPECT_EQ(whileOpen, (Saved{"Fast", 7, 3, 4}));     // saved before the player confirmed anything
    EXPECT_EQ(savedRecord(), (Saved{"Fast", 7, 3, 4})); // and Cancel keeps it
}

// Without administrator rights the dialog shows the best card at once, but only the elevated
// copy that OK starts writes a card into the record.
TEST_F(VideoTest, UnelevatedOpeningHoldsTheBestCardInMemoryOnly)
{
    folder.add("gl_4.dll", "description=Slow\npriority=5\nmajor=2\nminor=1\n");
    folder.add("gl_7.dll", "description=Fast\npriority=9\nmajor=3\nminor=4\n");
    ASSERT_TRUE(RegGame::save()); // the default card, "Software"
    Saved before = savedRecord();
    RegGame::keepChangesInMemory(true);
    std::string shown;
    runDialog([&](HWND dialog) { shown = cardText(dialog); }, IDCANCEL);
    selectVideoCard();
    EXPECT_EQ(shown, "Fast");
    EXPECT_EQ(recordedCard(), "Fast"); // for this run
    EXPECT_EQ(savedRecord(), before);
}

// OK with text that matches no description exactly stores nothing; unlike the match made when the
// dialog opens, this match does not ignore letter case.
TEST_F(VideoTest, TypedTextMatchingNoDescriptionStoresNothing)
{
    folder.add("gl_4.dll", "description=Listed\n");
    // a text of the player's own, and a listed one in other letter case
    for (const char* typed : {"My Own Card", "listed"}) {
        SCOPED_TRACE(typed);
        RegGame::setVideoCardDescription("Listed");
        runDialog([typed](HWND dialog) { SetDlgItemTextA(dialog, IDC_VIDEO_CARD_LIST, typed); }, IDOK);
        selectVideoCard();
        EXPECT_TRUE(driver.allMet());
        EXPECT_EQ(recordedCard(), "Listed");
        EXPECT_FALSE(sandbox::keyExists(kGameKey));
    }
}

// Two libraries share one description: the first found gets priority 9 and is recorded on opening,
// while OK with that description records the one found last.
TEST_F(VideoTest, OkWithASharedDescriptionAppliesTheLibraryFoundLast)
{
    folder.add("gl_4.dll", "description=Twin\n");
    folder.add("gl_7.dll", "description=Twin\n");
    std::vector<std::string> order = folder.searchOrder();
    ASSERT_EQ(order.size(), 2u);
    // the first found is the best, so opening the dialog records it ...
    folder.settings(order[0], "description=Twin\npriority=9\n");
    DWORD opened = 0;
    runDialog([&](HWND) { opened = savedRecord().number; }, IDOK);
    selectVideoCard();
    EXPECT_EQ(opened, static_cast<DWORD>(numberOf(order[0])));
    // ... and OK records the one found last
    EXPECT_EQ(savedRecord().number, static_cast<DWORD>(numberOf(order[1])));
}

// With changes kept for an elevated copy, OK starts that copy exactly once with the parent process
// id and chosen card on its command line and the dialog as owner; if rights are declined, a box
// says so and the previously saved Slow record stays.
TEST_F(VideoTest, UnelevatedOkHasAnElevatedCopyRecordTheChosenCard)
{
    folder.add("gl_4.dll", "description=Slow\npriority=5\nmajor=2\nminor=1\n");
    folder.add("gl_7.dll", "description=Fast, \"new\"\npriority=9\nmajor=3\nminor=4\n");
    const std::string parent = std::to_string(GetCurrentProcessId());
    struct Case {
        fake::ElevatedCopy::Answer answer;
        Saved saved;
    };
    const Case cases[] = {
        {fake::ElevatedCopy::Answer::run, {"Fast, \"new\"", 7, 3, 4}},
        {fake::ElevatedCopy::Answer::decline, {"Slow", 4, 2, 1}}, // what was recorded stays
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.saved.description);
        // Each case starts from the same saved Slow record, card 4 version 2.1.
        RegGame::setVideoCardDescription("Slow");
        RegGame::setVideoCardNumber(4);
        RegGame::setVideoCardMajorVersion(2);
        RegGame::setVideoCardMinorVersion(1);
        ASSERT_TRUE(RegGame::save());
        fake::ElevatedCopy copy(c.answer);
        HWND videoDialog = nullptr;
        runDialog(
            [&](HWND dialog) {
                videoDialog = dialog;
                SetDlgItemTextA(dialog, IDC_VIDEO_CARD_LIST, "Fast, \"new\"");
            },
            IDOK);
        if (c.answer == fake::ElevatedCopy::Answer::decline)
            driver.expectBox(getText(Str::rightsDeclinedCaption), getText(Str::rightsDeclinedText), IDOK);
        selectVideoCard();
        EXPECT_TRUE(driver.allMet());
        EXPECT_EQ(savedRecord(), c.saved);
        EXPECT_EQ(recordedCard(), c.saved.description); // as the registry has it now
        ASSERT_EQ(copy.starts().size(), 1u);            // the dialog's probes ran here; only the write went
        EXPECT_EQ(copy.starts()[0].verb, "runas");
        EXPECT_EQ(copy.starts()[0].parameters, "/action:videocard /parent:" + parent +
                                                   " /drive:C /lang:0409 /card:7,3,4,466173742C20226E657722");
        EXPECT_EQ(copy.starts()[0].owner, videoDialog);
    }
}

// With no usable library the recorded card is shown in a disabled box, OK saves nothing, and a
// recorded card 2 still gets its notice.
TEST_F(VideoTest, WithoutUsableLibraryTheRecordedCardStandsDisabled)
{
    folder.add("gl_4.dll", "detect=0\n");
    RegGame::setVideoCardDescription("Voodoo2");
    RegGame::setVideoCardNumber(2);
    std::string shown;
    bool enabled = true;
    runDialog(
        [&](HWND dialog) {
            shown = cardText(dialog);
            enabled = IsWindowEnabled(cardBox(dialog)) != FALSE;
        },
        IDOK);
    driver.expectBox(getText(Str::cardNoticeCaption), cardNotice(), IDOK); // card 2 still gets its notice
    selectVideoCard();
    EXPECT_TRUE(driver.allMet());
    EXPECT_EQ(shown, "Voodoo2");
    EXPECT_FALSE(enabled);
    EXPECT_FALSE(sandbox::keyExists(kGameKey));
}

// The notice follows only OK with card 2; Cancel never shows it, even with card 2 already
// recorded.
TEST_F(VideoTest, CardNoticeFollowsOkForCardTwoOnly)
{
    struct Case {
        const char* library;
        int recordedNumber;
        int button;
        bool notice;
    };
    const Case cases[] = {
        {"gl_2.dll", 0, IDOK, true},      // OK records card 2
        {"gl_2.dll", 2, IDCANCEL, false}, // never after Cancel
        {"gl_5.dll", 0, IDOK, false},     // another card
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.library) + (c.button == IDOK ? " OK" : " Cancel"));
        folder.add(c.library, "description=Chosen\n");
        RegGame::setVideoCardDescription("Chosen");
        RegGame::setVideoCardNumber(c.recordedNumber);
        runDialog([](HWND) {}, c.button);
        if (c.notice)
            driver.expectBox(getText(Str::cardNoticeCaption), cardNotice(), IDOK);
        selectVideoCard();
        EXPECT_TRUE(driver.allMet());
        folder.remove(c.library);
    }
}

} // namespace
