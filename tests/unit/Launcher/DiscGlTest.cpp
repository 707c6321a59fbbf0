// What an install notes of the renderer libraries it copied into the install directory: the
// disc files the elevated copy probes in their place.
#include "DiscGl.h"

#include "Core/MemTrack.h"
#include "Sandbox.h"
#include "Startup.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class DiscGlTest : public StartupTest {
  protected:
    void load(ConfigParser& list, const std::string& text)
    {
        sandbox::writeFile(dir.file("list.cfg"), text);
        list.load(dir.file("list.cfg").c_str(), false, true);
    }

    sandbox::TempDir dir;
};

TEST_F(DiscGlTest, NotesOnlyRendererLibrariesCopiedStraightIntoTheInstallDirectory)
{
    const char* folder = "C:\\Games\\Ashkeld\\";
    ConfigParser game;
    load(game, "game\\gl_2.dll \"\"\r\n"
               "game\\GL_3.DLL \"\"\r\n"
               "game\\gl_4.dll sub\r\n"   // below the install directory, not in it
               "game\\gl_5.txt \"\"\r\n"  // no library
               "game\\xgl_6.dll \"\"\r\n" // another pattern
               "newer\\gl_2.dll \"\"\r\n");
    ConfigParser programs;
    load(programs, "menu\\gl_7.dll \"\"\r\n");
    unsigned before = MemTrack::liveBytes();
    {
        DiscGl::Notes notes;
        EXPECT_EQ(notes.discFile("gl_2.dll"), nullptr); // nothing noted yet
        notes.note(game, "m:\\", folder, folder);
        notes.note(programs, "M:\\", "C:\\Menu\\", folder);              // the program group elsewhere
        EXPECT_STREQ(notes.discFile("gl_2.dll"), "m:\\newer\\gl_2.dll"); // the later copy's
        EXPECT_STREQ(notes.discFile("gl_3.dll"), "m:\\game\\GL_3.DLL");
        for (const char* name : {"gl_4.dll", "gl_5.txt", "xgl_6.dll", "gl_7.dll"})
            EXPECT_EQ(notes.discFile(name), nullptr) << name;
        notes.note(programs, "M:\\", "c:\\games\\ASHKELD\\", folder); // a group that is the folder
        EXPECT_STREQ(notes.discFile("gl_7.dll"), "M:\\menu\\gl_7.dll");
    }
    EXPECT_EQ(MemTrack::liveBytes(), before); // the notes went with their action
}

} // namespace
