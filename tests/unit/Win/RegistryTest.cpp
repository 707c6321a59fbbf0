// Registry access against Wine's registry, inside a private key HKLM\Software\AshkeldTest.
#include "Win/Registry.h"

#include "Core/MemTrack.h"
#include "UiDriver.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Wiped before and after every test, so each test starts from an empty key.
constexpr const char* kTestKey = "Software\\AshkeldTest";

// Deletes a key and everything below it. It always enumerates index 0, because deleting a child
// shifts the rest down. length is reset each pass because RegEnumKeyExA overwrites it with the
// name's length. The final delete also runs when the key could not be opened.
void deleteTree(HKEY root, const std::string& path)
{
    HKEY key;
    if (RegOpenKeyExA(root, path.c_str(), 0, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS) {
        char child[256];
        DWORD length = sizeof child;
        while (RegEnumKeyExA(key, 0, child, &length, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS) {
            deleteTree(key, child);
            length = sizeof child;
        }
        RegCloseKey(key);
    }
    RegDeleteKeyA(root, path.c_str());
}

// Returns the key's class text, up to 63 characters, or "<missing>" when the key cannot be opened.
std::string keyClass(const std::string& path)
{
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return "<missing>";
    char text[64] = "";
    DWORD length = sizeof text;
    RegQueryInfoKeyA(key, text, &length, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                     nullptr, nullptr);
    RegCloseKey(key);
    return text;
}

class RegistryTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        MemTrack::enable();
        // Removes anything left by an earlier run that ended before its TearDown.
        deleteTree(HKEY_LOCAL_MACHINE, kTestKey);
        ASSERT_TRUE(registry.create(HKEY_LOCAL_MACHINE, kTestKey, KEY_ALL_ACCESS));
    }
    void TearDown() override
    {
        // Some tests close or reopen the fixture's key themselves, so the key is closed here only
        // while a handle is held.
        if (registry.key())
            registry.close();
        deleteTree(HKEY_LOCAL_MACHINE, kTestKey);
    }

    // Writes straight through the API, so a test can store any type and size, including a size
    // that Registry::setValue would not be given.
    void storeRaw(const char* name, DWORD type, const void* data, DWORD size)
    {
        ASSERT_EQ(RegSetValueExA(registry.key(), name, 0, type, static_cast<const BYTE*>(data), size),
                  ERROR_SUCCESS);
    }

    Registry registry;
};

TEST_F(RegistryTest, CreateMakesEveryMissingKeyWithItsClass)
{
    std::string deep = std::string(kTestKey) + "\\One\\Two";
    Registry nested;
    ASSERT_TRUE(nested.create(HKEY_LOCAL_MACHINE, deep.c_str(), KEY_READ)); // access is always full
    EXPECT_TRUE(nested.setValue("v", REG_DWORD, "\1\0\0\0", 4));            // so writing works
    nested.close();
    EXPECT_EQ(nested.key(), nullptr); // close forgets the handle
    // Every key created along the way carries the class text.
    EXPECT_EQ(keyClass(kTestKey), "lpClass");
    EXPECT_EQ(keyClass(std::string(kTestKey) + "\\One"), "lpClass");
    EXPECT_EQ(keyClass(deep), "lpClass");
}

TEST_F(RegistryTest, CreateOnExistingKeyKeepsItsValues)
{
    ASSERT_TRUE(registry.setValue("kept", REG_SZ, "old", 4));
    registry.close();
    // Creating a key that already exists opens it again; its values are not replaced.
    ASSERT_TRUE(registry.create(HKEY_LOCAL_MACHINE, kTestKey, KEY_ALL_ACCESS));
    char text[8] = "";
    DWORD size = sizeof text;
    EXPECT_TRUE(registry.queryValue("kept", REG_SZ, text, &size));
    EXPECT_STREQ(text, "old");
}

TEST_F(RegistryTest, OpenOfMissingKeyFails)
{
    Registry missing;
    std::string path = std::string(kTestKey) + "\\Absent";
    // The failed open leaves no handle, and the key is not created as a side effect.
    EXPECT_FALSE(missing.open(HKEY_LOCAL_MACHINE, path.c_str(), KEY_ALL_ACCESS));
    EXPECT_EQ(missing.key(), nullptr);
    EXPECT_EQ(keyClass(path), "<missing>"); // open never creates
}

// For REG_SZ, bytes include the terminating NUL, so the size read back counts it too.
struct RoundTrip {
    const char* name;
    DWORD type;
    std::string bytes;
};

TEST_F(RegistryTest, ValuesReadBackByteForByte)
{
    // Covers non-ASCII bytes, an empty string, single bytes, embedded zero bytes and a four-byte
    // number.
    const RoundTrip cases[] = {
        {"text", REG_SZ, std::string("Installed in C:\\Games\\\xC4sh kel\xE9\\") + '\0'},
        {"empty text", REG_SZ, std::string(1, '\0')},
        {"flag", REG_BINARY, std::string(1, '\x01')},
        {"binary", REG_BINARY, std::string("\x00\xFF\x7F\x80\x00", 5)},
        {"number", REG_DWORD, std::string("\x78\x56\x34\x12", 4)},
    };
    for (const RoundTrip& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(registry.setValue(c.name, c.type, c.bytes.data(), static_cast<DWORD>(c.bytes.size())));
        DWORD size = 0;
        EXPECT_TRUE(registry.queryValue(c.name, 0, nullptr, &size)); // null data asks for the size
        EXPECT_EQ(size, c.bytes.size());
        // Four extra bytes filled with 'Z', which must still read "ZZZZ" after the query.
        std::vector<char> data(c.bytes.size() + 4, '\x5A');
        // Reset to the exact value size, because the size query above overwrote it.
        size = static_cast<DWORD>(c.bytes.size());
        ASSERT_TRUE(registry.queryValue(c.name, 0, data.data(), &size));
        EXPECT_EQ(std::string(data.data(), size), c.bytes);
        EXPECT_EQ(std::string(data.data() + c.bytes.size(), 4), "ZZZZ"); // nothing written past the value
    }
}

TEST_F(RegistryTest, ValueLargerThanTheBufferIsRefused)
{
    const DWORD bufferSizes[] = {3, 10000}; // one byte short of "abc\0"; the string table's read size
    for (DWORD bufferSize : bufferSizes) {
        SCOPED_TRACE(bufferSize);
        std::string stored(bufferSize, 'q'); // with its NUL, one byte more than the buffer
        // Stores bufferSize + 1 bytes, so the value is exactly one byte larger than the buffer
        // offered below.
        storeRaw("big", REG_SZ, stored.c_str(), bufferSize + 1);
        std::vector<char> data(bufferSize + 16, '\x5A');
        DWORD size = bufferSize;
        EXPECT_FALSE(registry.queryValue("big", REG_SZ, data.data(), &size));
        EXPECT_EQ(std::string(data.data() + bufferSize, 16), std::string(16, 'Z')); // canary intact
    }
}

TEST_F(RegistryTest, StoredTypeIsIgnoredWhenTheValueFits)
{
    storeRaw("size as text", REG_SZ, "abc", 4);
    int32_t number = -1;
    DWORD size = sizeof number;
    // The stored type is REG_SZ but the query asks for REG_DWORD. It still succeeds, because the
    // value fits in the buffer.
    EXPECT_TRUE(registry.queryValue("size as text", REG_DWORD, &number, &size));
    EXPECT_EQ(number, 0x00636261); // the four bytes "abc\0"
}

TEST_F(RegistryTest, MissingValueFails)
{
    // Tried with a real buffer and then with a null one. Both must fail for a value that does not
    // exist.
    char data[8] = "keep";
    DWORD size = sizeof data;
    EXPECT_FALSE(registry.queryValue("nothing here", REG_SZ, data, &size));
    size = 0;
    EXPECT_FALSE(registry.queryValue("nothing here", REG_SZ, nullptr, &size));
}

TEST_F(RegistryTest, SetValueOnReadOnlyKeyFailsSilently)
{
    Registry readOnly;
    ASSERT_TRUE(readOnly.open(HKEY_LOCAL_MACHINE, kTestKey, KEY_READ));
    EXPECT_FALSE(readOnly.setValue("denied", REG_DWORD, "\1\0\0\0", 4)); // result only, no box
    readOnly.close();
}

TEST_F(RegistryTest, IsEmptyCountsValuesAndSubkeys)
{
    EXPECT_TRUE(registry.isEmpty()); // fresh key
    ASSERT_TRUE(registry.setValue("one", REG_DWORD, "\1\0\0\0", 4));
    EXPECT_FALSE(registry.isEmpty()); // one value, no subkeys
    // Removes the value so the next check sees only the subkey.
    RegDeleteValueA(registry.key(), "one");
    Registry child;
    ASSERT_TRUE(
        child.create(HKEY_LOCAL_MACHINE, (std::string(kTestKey) + "\\child").c_str(), KEY_ALL_ACCESS));
    child.close();
    EXPECT_FALSE(registry.isEmpty()); // one subkey, no values
}

TEST_F(RegistryTest, PathCopiesAreTrackedAndReleased)
{
    unsigned before = MemTrack::liveBytes();
    {
        Registry scoped;
        ASSERT_TRUE(scoped.open(HKEY_LOCAL_MACHINE, kTestKey, KEY_ALL_ACCESS));
        HKEY first = scoped.key();
        // The second open replaces the stored path copy. The earlier copy must be freed here, or
        // the final count would not come back to the starting value.
        ASSERT_TRUE(scoped.create(HKEY_LOCAL_MACHINE, kTestKey, KEY_ALL_ACCESS)); // replaces the path copy
        // create overwrote the handle from open, so that handle is closed by hand.
        RegCloseKey(first);
        EXPECT_GT(MemTrack::liveBytes(), before);
        scoped.close();
    }
    EXPECT_EQ(MemTrack::liveBytes(), before); // the destructor released the last copy
}

// The failed second open keeps the path from the first. Closing the handle behind the object's
// back makes its close fail, and the fatal text names the first path. In the pattern, '.' matches
// the backslash.
TEST_F(RegistryTest, CloseFailureIsFatalAndNamesTheLastOpenedPath)
{
    EXPECT_EXIT(
        {
            ui::dismissBoxesToStderr();
            Registry key;
            key.open(HKEY_LOCAL_MACHINE, kTestKey, KEY_ALL_ACCESS);
            key.open(HKEY_LOCAL_MACHINE, "Software\\AshkeldTest\\Absent", KEY_ALL_ACCESS); // keeps the path
            RegCloseKey(key.key());
            key.close();
        },
        ::testing::ExitedWithCode(3),
        "BOX\\[Fatal\\]: \\(REG \\(1\\)\\) Registry Error: !close path: 'Software.AshkeldTest'");
}

// The handle is closed first, so the key query inside isEmpty fails and is treated as fatal.
TEST_F(RegistryTest, KeyInformationFailureIsFatal)
{
    EXPECT_EXIT(
        {
            ui::dismissBoxesToStderr();
            Registry key;
            key.open(HKEY_LOCAL_MACHINE, kTestKey, KEY_ALL_ACCESS);
            RegCloseKey(key.key());
            key.isEmpty();
        },
        ::testing::ExitedWithCode(3),
        "BOX\\[Fatal\\]: \\(REG \\(2\\)\\) Registry Error: !query info key for path: 'Software.AshkeldTest'");
}

} // namespace
